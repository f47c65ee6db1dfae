#pragma once
// The base of everything that sits modally over a whole window: barrier dialogs and bottom
// sheets. An overlay is a child of the window (not a separate top-level, never a nested
// event loop): it covers the window with a dimming barrier, keeps the keyboard focus inside
// while it is the top-most one, follows the window's size, and hands back one result that
// coroutines await.
//
// Content inside an overlay closes it with `ModalOverlay::closeEnclosing(this, value)`
// (BarrierDialog::close and BottomSheet::close say the same); `AppNavigator::pop()` closes
// the top-most overlay of its window before it pops a page.
//
// Enter works in every overlay as in a platform dialog, without the content doing
// anything: on a focused button it presses that button, and in a field (a line, a number
// box, a drop-down) it presses the confirming button, the filled primary one of the
// action row. So a field's own returnPressed must not press that button as well.
#include <QCoroTask>
#include <QEasingCurve>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <chrono>
#include <memory>

template <class T>
class Completion;
class QAbstractButton;
class QVariantAnimation;

class ModalOverlay : public QWidget {
  Q_OBJECT
 public:
  ~ModalOverlay() override;

  // Completes when the overlay closes: with the value passed to done(), or with no value
  // when it is dismissed (barrier click, Escape, window gone).
  [[nodiscard]] QCoro::Task<QVariant> result() const;

  // Closes with `value` (animated); later calls are ignored. The content is deleted after
  // the closing animation, so values must leave through `value`.
  void done(QVariant value = {});

  [[nodiscard]] bool isClosing() const { return m_closing; }

  // While a page is pushed from inside it (the customer detail's statement), the overlay
  // steps aside: hidden, left out of topmost() (so the focus, Escape and pop() belong to
  // the page), yet still open, so replaceAll() closes it with the others. stepBack()
  // shows it again when the page has gone.
  void stepAside();
  void stepBack();
  [[nodiscard]] bool isSteppedAside() const { return m_steppedAside; }
  [[nodiscard]] bool barrierDismissible() const { return m_barrierDismissible; }
  [[nodiscard]] QWidget* content() const { return m_content; }
  // 0 (hidden) to 1 (fully shown), following the entrance and exit animations.
  [[nodiscard]] qreal progress() const { return m_progress; }

  // The overlay `widget` lies in, if any.
  [[nodiscard]] static ModalOverlay* enclosing(const QWidget* widget);
  // The top-most overlay of `anyWidgetInWindow`'s window that is neither closing nor
  // stepped aside.
  [[nodiscard]] static ModalOverlay* topmost(const QWidget* anyWidgetInWindow);
  // Every open (not closing) overlay of that window, bottom first.
  [[nodiscard]] static QList<ModalOverlay*> openOverlays(const QWidget* anyWidgetInWindow);
  // Closes the overlay `widget` lies in; false when it lies in none.
  static bool closeEnclosing(const QWidget* widget, QVariant value = {});

 Q_SIGNALS:
  void closed(const QVariant& value);

 protected:
  struct Timing {
    std::chrono::milliseconds in{150};
    std::chrono::milliseconds out{150};
  };
  ModalOverlay(QWidget* anyWidgetInWindow, QWidget* content, bool barrierDismissible, Timing timing);

  // Puts the overlay on its window and starts the entrance. Subclasses call it last in
  // their constructor-side `open` helpers.
  void open();

  // Where the content goes for the overlay's current size and progress.
  virtual void layoutContent() = 0;
  virtual void progressChanged() {}
  virtual QEasingCurve entranceCurve() const;
  virtual QEasingCurve exitCurve() const;
  // A press outside the content.
  virtual void barrierPressed();
  // What Enter presses while the focus is in a field: the lowest, then right-most,
  // visible filled primary button (the action row's), or none while it is disabled.
  [[nodiscard]] QAbstractButton* confirmingButton() const;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void animateTo(qreal target, std::chrono::milliseconds duration, const QEasingCurve& curve);
  void setProgress(qreal value);
  void focusInside();
  void keepFocusInside(QWidget* now);
  [[nodiscard]] QList<QWidget*> focusableChildren() const;

  QPointer<QWidget> m_window;
  QWidget* m_content;  // Owned (child).
  bool m_barrierDismissible;
  Timing m_timing;
  bool m_closing = false;
  bool m_steppedAside = false;
  qreal m_progress = 0.0;
  QVariantAnimation* m_animation = nullptr;  // Owned (child).
  QPointer<QWidget> m_focusBefore;
  QPointer<QWidget> m_lastFocusInside;
  std::shared_ptr<Completion<QVariant>> m_done;
  QMetaObject::Connection m_focusWatch;
};
