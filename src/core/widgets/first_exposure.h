#pragma once
// Runs something once a widget's window has been exposed, that is, once its first frame
// is drawn, so that work the first frame does not need waits behind it. Called from a
// showEvent; at once when the window is already exposed. Nothing runs if the widget goes
// first.
//
//   void Screen::showEvent(QShowEvent* e) {
//     QWidget::showEvent(e);
//     afterFirstExposure(this, [this] { startTheSlowPart(); });
//   }
#include <functional>

class QWidget;

void afterFirstExposure(QWidget* widget, std::function<void()> then);
