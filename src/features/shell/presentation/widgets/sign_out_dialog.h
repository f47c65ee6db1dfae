#pragma once
// The content of the sign-out confirmation: shown with showBarrierDialog, it closes with
// true for "Sign Out" and false for "Cancel".
class QWidget;

namespace shell {

[[nodiscard]] QWidget* signOutDialogContent();

}  // namespace shell
