/*
 * Provides a pointer to one static SystemLinkOpener, built on first use, so callers must not
 * delete it.
 */
#include "core/services/link_platform.h"

const state::Provider<LinkOpener*> linkOpenerProvider{"linkOpener", [](state::Ref&) -> LinkOpener* {
                                                        static SystemLinkOpener opener;
                                                        return &opener;
                                                      }};
