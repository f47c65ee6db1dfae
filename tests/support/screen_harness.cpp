/*
 * Reads the snack bar of a widget's window and saves pictures of widgets for screen tests.
 */
#include "support/screen_harness.h"

#include "shared/widgets/snack_bar.h"

#include <QPixmap>

namespace testenv {

QString snackText(QWidget* anyWidgetInWindow) {
  SnackBarHost* host = SnackBarHost::of(anyWidgetInWindow);
  return host ? host->currentText() : QString();
}

bool waitForSnack(QWidget* anyWidgetInWindow, const QString& text, std::chrono::milliseconds timeout) {
  // Looks the host up again on each try, so one that appears during the wait counts.
  return waitUntil([&] { return snackText(anyWidgetInWindow) == text; }, timeout);
}

void saveShot(QWidget* w, const QString& name) {
  if (shotsWanted()) saveShot(w->grab().toImage(), name);
}

}  // namespace testenv
