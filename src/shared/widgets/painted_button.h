#pragma once
// The base of every clickable widget that paints itself (a navigation entry, a tab chip,
// a group row): a QAbstractButton, so clicks, Space, focus and the accessibility role of
// a button come with it. It adds what our painted buttons share: hover tracking, the
// pointing hand, focus by Tab only, Return and Enter as clicks, and the size policy of a
// plain widget (a button's own would change the layouts these sit in).
//
//   class TabChip : public PaintedButton {
//     void paintEvent(QPaintEvent*) override { ... isDown(), underMouse() ... }
//   };
//   connect(chip, &QAbstractButton::clicked, this, [this] { Q_EMIT tabTapped(m_position); });
#include <QAbstractButton>

class PaintedButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit PaintedButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};
