/*
 * Hands out the file dialogs and the printer access behind the two providers. Reading a provider
 * gives a pointer to a function-local static, so each object is built on first use, shared by
 * later readers and not theirs to delete. The printer access is built on the same dialogs object
 * that fileDialogsProvider gives out.
 */
#include "core/services/printing_platform.h"

#include "platform/process_runner.h"

namespace {

// The dialogs the screens registered, asked at each call, so the printer access made
// first keeps opening the registered ones.
class RegisteredFileDialogs : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QWidget* over, SaveRequest request) override {
    return FileDialogs::registered().saveFile(over, std::move(request));
  }
  QCoro::Task<std::optional<QString>> chooseFolder(QWidget* over, FolderRequest request) override {
    return FileDialogs::registered().chooseFolder(over, std::move(request));
  }
  QCoro::Task<std::optional<QString>> openImage(QWidget* over, QString title) override {
    return FileDialogs::registered().openImage(over, std::move(title));
  }
};

FileDialogs& systemDialogs() {
  static RegisteredFileDialogs dialogs;
  return dialogs;
}

PrinterAccess& systemPrinters() {
  // The runner is declared first because the printer access is built from it; statics are
  // destroyed in reverse order, so it also outlives the access.
  static SystemProcessRunner runner;
  static const std::unique_ptr<PrinterAccess> printers = makePlatformPrinterAccess(runner, systemDialogs());
  return *printers;
}

}  // namespace

const state::Provider<FileDialogs*> fileDialogsProvider{"fileDialogs",
                                                        [](state::Ref&) -> FileDialogs* { return &systemDialogs(); }};

const state::Provider<PrinterAccess*> printerAccessProvider{
    "printerAccess", [](state::Ref&) -> PrinterAccess* { return &systemPrinters(); }};
