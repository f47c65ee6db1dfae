#pragma once
// The red sign-out control at the foot of the rail: icon and label side by side when the
// rail is extended, the label under the icon when it is compact.
#include "shared/widgets/painted_button.h"

namespace shell {

class SignOutButton : public PaintedButton {
  Q_OBJECT
 public:
  explicit SignOutButton(bool extended, QWidget* parent = nullptr);

  void setExtended(bool extended);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_extended;
};

}  // namespace shell
