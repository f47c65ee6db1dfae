#pragma once
// One paper size as a tile to tap: its icon (a receipt for the thermal rolls, a document
// for the pages), its label and its description. A selected tile has a tinted fill and a
// thicker border in the primary colour; the highlight moves with a 150 ms animation.
//
// Compact tiles (the print dialog) are 120 px wide with the texts under the icon; row
// tiles (printer setup) fill their width, with the texts beside the icon, the label in
// the primary colour and a check mark at the end while selected.
#include "core/services/print_paper_size.h"

#include <QAbstractButton>

class QVariantAnimation;

class PaperSizeTile : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(bool selected READ isSelected)
 public:
  enum class Shape { Compact, Row };

  PaperSizeTile(PrintPaperSize size, Shape shape, QWidget* parent = nullptr);

  [[nodiscard]] PrintPaperSize size() const { return m_size; }
  [[nodiscard]] bool isSelected() const { return m_selected; }
  void setSelected(bool selected);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PrintPaperSize m_size;
  Shape m_shape;
  bool m_selected = false;
  qreal m_highlight = 0;          // 0 plain .. 1 selected
  QVariantAnimation* m_animation;  // Owned (child).
};
