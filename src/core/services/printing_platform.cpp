#include "core/services/printing_platform.h"

#include "platform/process_runner.h"

namespace {

FileDialogs& systemDialogs() {
  static SystemFileDialogs dialogs;
  return dialogs;
}

PrinterAccess& systemPrinters() {
  static SystemProcessRunner runner;
  static const std::unique_ptr<PrinterAccess> printers = makePlatformPrinterAccess(runner, systemDialogs());
  return *printers;
}

}  // namespace

const state::Provider<FileDialogs*> fileDialogsProvider{"fileDialogs",
                                                        [](state::Ref&) -> FileDialogs* { return &systemDialogs(); }};

const state::Provider<PrinterAccess*> printerAccessProvider{
    "printerAccess", [](state::Ref&) -> PrinterAccess* { return &systemPrinters(); }};
