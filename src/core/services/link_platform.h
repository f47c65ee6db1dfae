#pragma once
// The link opener the screens use: the system's, or a test's recording one.
//
//   LinkOpener* links = container.read(linkOpenerProvider);
#include "core/state/provider.h"
#include "platform/link_opener.h"

extern const state::Provider<LinkOpener*> linkOpenerProvider;
