#pragma once
// A dialog modal over its window: the content sits on a dimming barrier that a click
// either closes (barrierDismissible) or ignores. It is awaited, never run in a nested loop:
//
//   QVariant choice = co_await showBarrierDialog(this, new SignOutContent, true);
//   ... inside the content: BarrierDialog::close(this, true);
//
// The content draws its own card (or stays transparent, for the dialogs that hold their
// own panel); it is centred at its preferred size, within the window less a margin, and
// follows later size changes. Escape closes a dismissible dialog. The content is deleted
// once the dialog has closed, so values leave through the result.
#include "core/utils/modal_overlay.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>

#include <functional>

class BarrierDialog : public ModalOverlay {
  Q_OBJECT
 public:
  // Where the content goes inside `area` (the window's rectangle).
  using Placement = std::function<QRect(const QRect& area, QWidget* content)>;

  // Opens at once; await `result()` for the value it closes with.
  static BarrierDialog* open(QWidget* over, QWidget* content, bool barrierDismissible = true, Placement placement = {});
  // Closes the dialog (or sheet) `insideDialog` lies in; false when it lies in none.
  static bool close(const QWidget* insideDialog, QVariant result = {});
  using QWidget::close;

  // The default placement: centred at the content's preferred size, at most the area
  // less 40 px left and right and 24 px above and below.
  [[nodiscard]] static QRect centered(const QRect& area, QWidget* content);

 protected:
  void layoutContent() override;
  void progressChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BarrierDialog(QWidget* over, QWidget* content, bool barrierDismissible, Placement placement);
  Placement m_placement;
  QPointer<QGraphicsOpacityEffect> m_fade;  // Owned by the content while it fades.
};

// Shows `content` modally over `over`'s window; completes with the value it is closed
// with, or no value when dismissed.
QCoro::Task<QVariant> showBarrierDialog(QWidget* over, QWidget* content, bool barrierDismissible = true);
