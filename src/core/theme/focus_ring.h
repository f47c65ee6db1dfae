#pragma once
// The keyboard's focus made visible on every control: a 2 px ring in the primary colour
// around the widget that holds the focus, shown once the focus moves by keyboard (Tab,
// Backtab, a shortcut, or any focus change after one) and hidden again at the next mouse
// press, so a mouse user sees nothing new. AppTheme::apply() installs it once.
//
// Fields, combo boxes and spin boxes outline themselves on focus, and item views mark
// their current item in the delegate (a view's `currentIndex` under State_HasFocus), so
// the ring leaves those alone; so it does a scroll area that holds the focus itself (to
// scroll by keys), which a ring would frame whole. A widget may name the ring's corner radius:
//
//   button->setProperty("focusRadius", 16);
#include <QObject>
#include <QPointer>

class QWidget;

class FocusRing : public QObject {
  Q_OBJECT
 public:
  static void install();
  // The installed ring's widget (object name "focusRing"), null before install().
  [[nodiscard]] static QWidget* ringWidget();
  // Whether the focus is being moved by keyboard now: painted item views mark their
  // current item only then.
  [[nodiscard]] static bool keyboardActive();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FocusRing();
  void follow(QWidget* target);
  void place();

  QPointer<QWidget> m_target;
  QPointer<QWidget> m_ring;
  bool m_keyboard = false;
};
