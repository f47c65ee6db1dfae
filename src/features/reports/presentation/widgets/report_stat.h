#pragma once
// The figure tile of the report views: a tile tinted with its colour, the value large
// and bold in the colour above the label in small muted text, shown whole. Its value
// label is named `<objectName>Value` for tests.
#include <QColor>
#include <QFrame>

class QLabel;

class ReportStat : public QFrame {
  Q_OBJECT
 public:
  ReportStat(const QString& label, const QColor& color, const QString& objectName, QWidget* parent = nullptr);

  void setValue(const QString& value);
  [[nodiscard]] QString value() const;

 private:
  QLabel* m_value;
};
