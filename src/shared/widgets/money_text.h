#pragma once
// A money figure is shown whole or not at all: cut, "KES 25,269,75" reads as another
// number. Every painter and label of an amount fits its text into its box here: in its
// own font, or smaller a pixel at a time down to a floor, or, where the box has room for
// two lines, with the currency over the number; and when nothing fits, not drawn at all
// (a label keeps the whole figure as its tooltip).
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <initializer_list>
#include <utility>

class QPainter;

namespace moneytext {

// The smallest size a figure is shrunk to before it wraps or is withheld.
inline constexpr int kFloorPixels = 10;

struct Fit {
  QFont font;
  // One line, or the currency and the number on two; empty when the figure is withheld.
  QStringList lines;
  [[nodiscard]] bool shown() const { return !lines.isEmpty(); }
  // The width the drawn lines take.
  [[nodiscard]] int width() const;
};

// "KSh 1,234.50" as "KSh" over "1,234.50"; a text without a blank stays one line.
[[nodiscard]] QStringList twoLines(const QString& text);

// How `text` fits in `room`: a single line needs only the width; two lines need the
// height of both as well.
[[nodiscard]] Fit fit(const QString& text, const QFont& font, const QSize& room, int floorPixels = kFloorPixels);

// Paints `text` fitted into `box` with the alignment `flags`, in `color`; returns the fit
// (nothing painted when it is withheld).
Fit draw(QPainter* painter, const QRect& box, int flags, const QString& text, const QFont& font, const QColor& color,
         int floorPixels = kFloorPixels);

// The width of a column of figures: what the widest text needs at its font, at least
// `least` and at most `most` (when `most` is below `least`, `least`).
[[nodiscard]] int columnWidth(std::initializer_list<std::pair<QString, QFont>> texts, int least, int most);

}  // namespace moneytext

// A label for one money figure: it draws its text shrunk to its width, then with the
// currency over the number where its height allows, and nothing rather than a cut figure
// (the whole figure is then its tooltip). Its font (set or from the sheet) is the size it
// asks for; its hints ask for the figure whole at that size, and it can be squeezed to
// what the floor needs.
class MoneyLabel : public QLabel {
  Q_OBJECT
 public:
  explicit MoneyLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setFloorPixels(int pixels);
  // How the text is drawn at the label's present size.
  [[nodiscard]] moneytext::Fit currentFit() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  // The text the size is chosen for; a figure that changes as it runs (a count-up) gives
  // its final text, so its size does not jump on the way.
  [[nodiscard]] virtual QString measuredText() const { return text(); }
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  [[nodiscard]] moneytext::Fit fitFor(const QSize& room) const;

  int m_floor = moneytext::kFloorPixels;
};
