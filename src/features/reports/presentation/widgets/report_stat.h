#pragma once
// The figure tile of the report views: a tile tinted with its colour, the value large
// and bold in the colour above the label in small muted text. Its value label is named
// `<objectName>Value` for tests.
#include <QColor>
#include <QFrame>

class QLabel;

class ReportStat : public QFrame {
  Q_OBJECT
 public:
  ReportStat(const QString& label, const QColor& color, const QString& objectName, QWidget* parent = nullptr);

  void setValue(const QString& value);
  [[nodiscard]] QString value() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The value's size: 18 pixels, smaller when the tile is too narrow for it, down to 12.
  void fitValue();

  QLabel* m_value;
  QColor m_color;
};
