#pragma once
// Green filled buttons ("Pay Debt", "Record Payment"): money coming in. The button is a
// primary one; the theme's sheet gives it the green by its success tone.
class QPushButton;

namespace customers {

void paintGreen(QPushButton* button);

}  // namespace customers
