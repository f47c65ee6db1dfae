#pragma once
// An on/off switch: a rounded track with a sliding thumb, primary-coloured while on.
// It is a checkable button, so `toggled(bool)` reports the user's change; a screen that
// renders from state sets it with setChecked under a QSignalBlocker.
#include <QAbstractButton>

class QVariantAnimation;

class ToggleSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit ToggleSwitch(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override { return {44, 26}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override;

 private:
  void slide();

  qreal m_position = 0;            // 0 off .. 1 on
  QVariantAnimation* m_animation;  // Owned (child).
};
