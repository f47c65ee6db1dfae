#pragma once
// A short word on a rounded tint of its colour: the role badges of the member cards and
// the "BUSINESS" badge of the group card.
#include <QColor>
#include <QLabel>

class PillLabel : public QLabel {
  Q_OBJECT
 public:
  // The text in `foreground` on `background`; plain text always.
  PillLabel(const QString& text, QColor foreground, QColor background, QWidget* parent = nullptr);

  void setColors(QColor foreground, QColor background);
  [[nodiscard]] QColor foreground() const { return m_foreground; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor m_foreground;
  QColor m_background;
};
