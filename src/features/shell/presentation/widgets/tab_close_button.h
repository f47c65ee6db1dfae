#pragma once
// The small round "x" of a tab, tinted from muted to primary as the tab becomes active.
#include "shared/widgets/painted_button.h"

namespace shell {

class TabCloseButton : public PaintedButton {
  Q_OBJECT
 public:
  explicit TabCloseButton(QWidget* parent = nullptr);
  // 0: an inactive tab's tint, 1: the active tab's.
  void setTint(double activeness);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double m_activeness = 0.0;
};

}  // namespace shell
