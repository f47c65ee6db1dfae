#pragma once
// What a screen test does again and again: find a widget by type and name, wait for one
// to show or to go, read the window's snack bar, and save a picture for a person to look at.
//
//   auto* field = testenv::waitFor<QLineEdit>(&window, QStringLiteral("amountField"));
//   QVERIFY(field);
//   QVERIFY(testenv::waitForGone<AlertDialog>(&window));
//   QVERIFY(testenv::waitForSnack(&window, QStringLiteral("Settings saved")));
//   testenv::saveShot(&window, QStringLiteral("settings-dark-420"));
//
// Pictures go where support/shots.h says.
#include "core/utils/modal_overlay.h"
#include "support/shots.h"
#include "support/wait.h"

#include <QObject>
#include <QString>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <chrono>

namespace testenv {

inline constexpr std::chrono::milliseconds kScreenWait{5000};

// The first widget of that type under `root` with that object name (any name when empty).
template <class W = QWidget>
[[nodiscard]] W* find(const QObject* root, const QString& name = {}) {
  return root->findChild<W*>(name);
}

// The one of them shown, the newest when several are, leaving out what a dialog that is
// closing still holds (it takes no click); null when none is.
template <class W = QWidget>
[[nodiscard]] W* shown(const QObject* root, const QString& name = {}) {
  W* found = nullptr;
  for (W* w : root->findChildren<W*>(name)) {
    const ModalOverlay* overlay = ModalOverlay::enclosing(w);
    if (w->isVisible() && !(overlay && overlay->isClosing())) found = w;
  }
  return found;
}

// Waits until one of them is shown (as shown() has it) and gives it; null when none
// showed within `timeout`.
template <class W = QWidget>
[[nodiscard]] W* waitFor(const QObject* root, const QString& name = {},
                         std::chrono::milliseconds timeout = kScreenWait) {
  W* found = nullptr;
  (void)waitUntil([&] { return (found = shown<W>(root, name)) != nullptr; }, timeout);
  return found;
}

// Waits until none of them is visible, a closing dialog's fade included (hidden or
// deleted); false when one still is after `timeout`.
template <class W = QWidget>
[[nodiscard]] bool waitForGone(const QObject* root, const QString& name = {},
                               std::chrono::milliseconds timeout = kScreenWait) {
  return waitUntil(
      [&] {
        const QList<W*> all = root->findChildren<W*>(name);
        return std::none_of(all.cbegin(), all.cend(), [](const W* w) { return w->isVisible(); });
      },
      timeout);
}

// The text of the snack bar showing in `anyWidgetInWindow`'s window, empty when none shows.
[[nodiscard]] QString snackText(QWidget* anyWidgetInWindow);
// Waits until the bar showing there reads `text`.
[[nodiscard]] bool waitForSnack(QWidget* anyWidgetInWindow, const QString& text,
                                std::chrono::milliseconds timeout = kScreenWait);

// Saves `w` as it draws now as `<name>.png` in the picture folder.
void saveShot(QWidget* w, const QString& name);

}  // namespace testenv
