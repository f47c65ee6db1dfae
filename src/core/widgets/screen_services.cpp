/*
 * Registers both services by address; the file dialogs are static so they outlive this call.
 */
#include "core/widgets/screen_services.h"

#include "core/services/print_presenter.h"
#include "core/widgets/print_dialog.h"
#include "platform/file_dialogs.h"

void registerScreenServices() {
  static SystemFileDialogs dialogs;
  FileDialogs::setRegistered(&dialogs);
  PrintPresenter::setRegistered(&PrintDialog::presenter());
}
