#pragma once
// What a painter drew as text, and where: a paint device whose engine keeps every run of
// text with its box, so a test can tell a figure drawn whole from one cut or elided, and
// see that it stays inside its card and clear of the other texts. And the same question
// asked of the money labels on a screen.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class QAbstractItemView;
class QModelIndex;
class QWidget;

namespace paintedtext {

struct Drawn {
  QString text;
  QRectF box;  // in the painter's device, after its transform
  QFont font;
};

class Recorder : public QPaintDevice {
 public:
  explicit Recorder(QSize size);
  ~Recorder() override;
  [[nodiscard]] QPaintEngine* paintEngine() const override;
  [[nodiscard]] const QList<Drawn>& drawn() const;

 protected:
  [[nodiscard]] int metric(PaintDeviceMetric metric) const override;

 private:
  class Engine;
  QSize m_size;
  std::unique_ptr<Engine> m_engine;
};

// The texts the view's delegate paints for the row, in the view's viewport.
[[nodiscard]] QList<Drawn> paintRow(QAbstractItemView* view, const QModelIndex& index);

// The row as the delegate paints it, on `background`, for a person to look at.
[[nodiscard]] QImage rowPicture(QAbstractItemView* view, const QModelIndex& index, const QColor& background);

// Empty when `figure` is drawn whole (on one line, or its currency over its number)
// inside `bounds` and over no other text; else what is wrong, with what was drawn.
[[nodiscard]] QString checkWhole(const QList<Drawn>& drawn, const QString& figure, const QRectF& bounds);

// Empty when the label draws its whole text inside itself (on one line or two); else
// what it draws and where. Asks the widget's own painting, whatever kind of label it is.
[[nodiscard]] QString checkLabelWhole(QWidget* label);

// The money labels under `root` shown now whose figure is cut: drawn wider than the
// label, or not drawn at all while there is room for it. "name: text" each.
[[nodiscard]] QStringList cutMoneyLabels(QWidget* root);

}  // namespace paintedtext
