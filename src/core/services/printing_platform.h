#pragma once
// The printer access and file dialogs that printing screens use: this platform's, or a
// test's scripted ones through overrides.
//
//   PrinterAccess* printers = container.read(printerAccessProvider);
#include "core/state/provider.h"
#include "platform/file_dialogs.h"
#include "platform/printer_access.h"

extern const state::Provider<FileDialogs*> fileDialogsProvider;
extern const state::Provider<PrinterAccess*> printerAccessProvider;
