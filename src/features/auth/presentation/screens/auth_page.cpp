#include "features/auth/presentation/screens/auth_page.h"

#include "core/providers/auth_provider.h"
#include "core/utils/app_navigator.h"
#include "shared/widgets/snack_bar.h"

#include <QPointer>

namespace authpage {

bool isFrontPage(const QWidget* page) {
  const AppNavigator* navigator = AppNavigator::of(page);
  if (!navigator) return true;
  const QWidget* front = navigator->currentPage();
  return !front || front == page || front->isAncestorOf(page);
}

state::ProviderSubscription showAuthErrors(QWidget* page, state::ProviderContainer& container, bool floating) {
  QPointer<QWidget> guard(page);
  return container.listen(
      authProvider,
      [guard, floating](AuthNotifier& auth) {
        if (!guard || !auth.state().errorMessage || !isFrontPage(guard)) return;
        const QString sentence = *auth.state().errorMessage;
        SnackBar::show(guard, sentence, SnackKind::Failure, SnackBar::kDefaultDuration, floating);
        auth.clearError();
      },
      /*fireImmediately=*/false);
}

}  // namespace authpage
