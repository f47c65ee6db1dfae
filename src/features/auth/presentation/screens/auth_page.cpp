/*
 * Builds the widgets the sign-in pages have in common and shows auth failures on the page they
 * belong to. A page fills the layout from scrollingColumn, keeps the button and spinner from
 * busyButton, and hands both to showBusy when the loading state changes. showAuthErrors follows
 * the shared auth state and asks isFrontPage twice: when a request starts and when its error
 * arrives.
 */
#include "features/auth/presentation/screens/auth_page.h"

#include "core/providers/auth_provider.h"
#include "core/utils/app_navigator.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace authpage {

ScrollingColumn scrollingColumn(QWidget* page, int maxWidth) {
  auto* scroll = new QScrollArea(page);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* viewport = new QWidget;
  auto* centring = new QHBoxLayout(viewport);
  centring->setContentsMargins(ui::margins(ui::kGapSection));
  auto* column = new QWidget(viewport);
  column->setMaximumWidth(maxWidth);
  column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The capped column sits in the middle of its cell: with a limit of 400 in a 1000 px viewport,
  // 300 px stay free on each side.
  centring->addWidget(column);
  scroll->setWidget(viewport);

  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  return {scroll, column, layout};
}

QPushButton* busyButton(const QString& text, const QString& objectName, BusyIndicator*& spinner, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(objectName);
  button->setProperty("variant", QStringLiteral("primary"));
  button->setMinimumHeight(52);
  button->setCursor(Qt::PointingHandCursor);
  spinner = new BusyIndicator(20, Qt::white, 2.5, button);
  auto* spinnerLayout = new QHBoxLayout(button);
  spinnerLayout->setContentsMargins(0, 0, 0, 0);
  spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
  spinner->hide();
  return button;
}

void showBusy(QPushButton* button, BusyIndicator* spinner, bool loading, const QString& text) {
  button->setEnabled(!loading);
  // The label is wiped while loading, so the caller has to pass it again to get it back.
  button->setText(loading ? QString() : text);
  spinner->setVisible(loading);
}

bool isFrontPage(const QWidget* page) {
  const AppNavigator* navigator = AppNavigator::of(page);
  if (!navigator) return true;
  const QWidget* front = navigator->currentPage();
  return !front || front == page || front->isAncestorOf(page);
}

state::ProviderSubscription showAuthErrors(QWidget* page, state::ProviderContainer& container, bool floating) {
  QPointer<QWidget> guard(page);
  // A sentence belongs to the page that asked: the reset page's failure must not turn up
  // on the sign-in page when the reset page was closed before the answer came.
  struct Attempt {
    bool running = false;
    bool askedHere = false;
  };
  // The callback cannot change its own captures, so what it remembers between calls lives behind
  // this pointer.
  auto attempt = std::make_shared<Attempt>();
  // A request already running at this point does not count as this page's: its step from idle to
  // loading was missed, so askedHere stays false until the next one starts.
  attempt->running = container.read(authProvider).state().isLoading;
  const auto inFront = [](const QWidget* w) { return AppNavigator::isShown(w) && isFrontPage(w); };
  return container.listen(
      authProvider,
      [guard, floating, attempt, inFront](AuthNotifier& auth) {
        const AuthState& state = auth.state();
        if (state.isLoading && !attempt->running) attempt->askedHere = inFront(guard);
        attempt->running = state.isLoading;
        if (!state.errorMessage || !attempt->askedHere || !inFront(guard)) return;
        const QString sentence = *state.errorMessage;
        SnackBar::show(guard, sentence, SnackKind::Failure, SnackBar::kDefaultDuration, floating);
        // Without this the next notification would show the same sentence again. If clearing
        // notifies too, that call ends at the missing message.
        auth.clearError();
      },
      /*fireImmediately=*/false);
}

}  // namespace authpage
