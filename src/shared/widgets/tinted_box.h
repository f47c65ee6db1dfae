#pragma once
// A rounded box filled with a light tint of one colour (and, on request, a border of
// it): the summary figures, the outstanding-balance boxes and the debt card. The tint
// is painted, so it follows the colour given rather than a style-sheet rule per use.
//
//   auto* box = new TintedBox(AppColors::red);
//   auto* col = ui::column(ui::kGap, box);   // children as usual
#include <QColor>
#include <QFrame>

class TintedBox : public QFrame {
  Q_OBJECT
 public:
  explicit TintedBox(QColor color, QWidget* parent = nullptr);

  void setColor(QColor color);
  void setBordered(bool bordered);
  [[nodiscard]] QColor color() const { return m_color; }
  [[nodiscard]] bool bordered() const { return m_bordered; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_color;
  bool m_bordered = false;
};
