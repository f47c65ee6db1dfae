#pragma once
// A drop-down whose shown value ends with an ellipsis when it is too long for the field,
// rather than being cut off mid-letter (the style sheet's drawing only clips it).
#include <QComboBox>

class QStyleOptionComboBox;

class ElidingComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

  // The current value as the field shows it at its width now.
  [[nodiscard]] QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] QString elided(const QStyleOptionComboBox& option) const;
};
