#pragma once
// A drop-down whose shown value ends with an ellipsis when it is too long for the field,
// rather than being cut off mid-letter (the style sheet's drawing only clips it).
#include <QComboBox>

class ElidingComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
