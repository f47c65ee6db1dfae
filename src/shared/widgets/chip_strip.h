#pragma once
// The row of chips under a screen's search field (stock filters, date presets, categories,
// category totals), scrolling sideways when the window is too narrow for it. The strip
// takes no focus itself: the chips do, in the order they were added.
//
//   auto* chips = new ChipStrip(QStringLiteral("chipStrip"), this);
//   QPushButton* low = chips->addChoice(QStringLiteral("Low Stock"), QStringLiteral("chipLow"), ui::Tone::Warning);
//   connect(low, &QPushButton::clicked, this, [this] { ... });
//   chips->finish();            // after the last chip
//   ...
//   low->setChecked(filter == StockFilter::Low);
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
  // Ends the row: the chips keep to the left.
  void finish();
  // Takes every chip away (they are deleted on the next turn of the event loop, so a chip
  // may clear the strip from its own click).
  void clear();

  [[nodiscard]] QHBoxLayout* row() const { return m_row; }

 private:
  QWidget* m_strip;
  QHBoxLayout* m_row;
};
