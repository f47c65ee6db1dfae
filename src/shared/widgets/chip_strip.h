#pragma once
// The row of chips under a screen's search field (stock filters, date presets, categories,
// category totals, the reports' menu and periods), scrolling sideways when the window is
// too narrow for it: a mouse wheel turned over it scrolls it (the wheel's usual up and
// down as left and right), and a chip that takes the keyboard's focus is scrolled into
// view. The strip takes no focus itself: the chips do, in the order they were added.
//
//   auto* chips = new ChipStrip(QStringLiteral("chipStrip"), this);
//   QPushButton* low = chips->addChoice(QStringLiteral("Low Stock"), QStringLiteral("chipLow"), ui::Tone::Warning);
//   connect(low, &QPushButton::clicked, this, [this] { ... });
//   chips->finish();            // after the last chip
//   ...
//   low->setChecked(filter == StockFilter::Low);
//
// A row whose chips have looks of their own hands them in with addChip().
//
// A choice chip is a checkable pill styled by the theme (QPushButton[chip="true"]):
// outlined, and filled in its tone's colour while checked. A chip that shows a figure
// rather than a choice is a QFrame made by addFigure(), outlined in its tone.
#include "shared/widgets/ui.h"

#include <QScrollArea>

class QFrame;
class QHBoxLayout;
class QPushButton;

class ChipStrip : public QScrollArea {
  Q_OBJECT
 public:
  ChipStrip(const QString& objectName, QWidget* parent);

  QPushButton* addChoice(const QString& label, const QString& objectName, ui::Tone tone = ui::Tone::Normal);
  // An empty frame to lay a figure chip's own children in.
  QFrame* addFigure(const QString& objectName, ui::Tone tone = ui::Tone::Normal);
  // A chip made by the caller, added at the row's end.
  void addChip(QWidget* chip);
  // Ends the row: the chips keep to the left.
  void finish();
  // Takes every chip away (they are deleted on the next turn of the event loop, so a chip
  // may clear the strip from its own click).
  void clear();

  [[nodiscard]] QHBoxLayout* row() const { return m_row; }

 protected:
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* m_strip;
  QHBoxLayout* m_row;
};
