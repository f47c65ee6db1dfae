#pragma once
// Green filled buttons ("Pay Debt", "Record Payment"): money coming in.
class QPushButton;

namespace customers {

void paintGreen(QPushButton* button);

}  // namespace customers
