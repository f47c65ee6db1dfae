#pragma once
// A modal sheet that rises from the bottom edge of the window over a dimming barrier.
//
//   BottomSheet::Options cart;
//   cart.initialFraction = 0.85;   // draggable between 0.5 and 0.95 of the window's height
//   cart.minFraction = 0.5;
//   cart.maxFraction = 0.95;
//   QVariant r = co_await showBottomSheet(this, new CartPanel, cart);
//   ... inside the content: BottomSheet::close(this, value);
//
// Without an initial fraction the sheet is as tall as its content asks (at most
// maxFraction of the window, scrolling beyond that). The sheet is dragged by its handle or
// any part of it that does not take the mouse itself; dragged down past its lowest height
// by more than a third, it closes. A barrier click closes it when barrierDismissible.
#include "core/utils/modal_overlay.h"

#include <QColor>

#include <optional>

class QVariantAnimation;

class BottomSheet : public ModalOverlay {
  Q_OBJECT
 public:
  struct Options {
    std::optional<double> initialFraction;
    double minFraction = 0.25;
    double maxFraction = 0.9;
    bool barrierDismissible = true;
    bool enableDrag = true;  // dragging down far enough closes the sheet
    bool showHandle = true;  // the 40 x 4 grab handle
    int cornerRadius = 20;
    std::optional<QColor> background;  // the theme's surface colour when none
    int maxWidth = 640;
  };

  static BottomSheet* open(QWidget* over, QWidget* content, Options options);
  static BottomSheet* open(QWidget* over, QWidget* content) { return open(over, content, Options{}); }
  // Closes the sheet (or dialog) `insideSheet` lies in; false when it lies in none.
  static bool close(const QWidget* insideSheet, QVariant result = {});
  using QWidget::close;

  // The panel that holds the content (object name "bottomSheet").
  [[nodiscard]] QWidget* panel() const { return content(); }
  // The sheet's visible height as a fraction of the window's height.
  [[nodiscard]] double fraction() const;
  [[nodiscard]] const Options& options() const { return m_options; }

 protected:
  void layoutContent() override;
  void progressChanged() override;
  QEasingCurve entranceCurve() const override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BottomSheet(QWidget* over, QWidget* panel, QWidget* content, Options options);
  [[nodiscard]] int naturalHeight(int width) const;
  [[nodiscard]] int minHeight() const;
  [[nodiscard]] int maxHeight() const;
  void dragTo(int visibleHeight);
  void release();
  void settleOffset();

  Options m_options;
  QWidget* m_userContent;   // Owned by the panel.
  double m_fraction = 0.5;  // extent of a draggable sheet
  int m_offset = 0;         // pushed below its lowest height by a drag, in pixels
  bool m_pressed = false;
  bool m_dragging = false;
  int m_pressY = 0;
  int m_pressVisible = 0;
  QPointer<QVariantAnimation> m_settle;
};

QCoro::Task<QVariant> showBottomSheet(QWidget* over, QWidget* content, BottomSheet::Options options = {});
