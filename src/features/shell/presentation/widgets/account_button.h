#pragma once
// The account menu's face in the tab bar: the account avatar and a small chevron. A click
// on the avatar asks for the profile editor; a click anywhere else on the button is the
// button's own click (the shell opens the menu).
#include "shared/widgets/painted_button.h"

class QLabel;
class UserAvatar;

namespace shell {

class AccountButton : public PaintedButton {
  Q_OBJECT
 public:
  explicit AccountButton(QWidget* parent = nullptr);

  [[nodiscard]] UserAvatar* avatar() const { return m_avatar; }
  // Redraws the chevron in the theme's muted colour (after a theme change).
  void refreshChevron();

 Q_SIGNALS:
  void profileRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UserAvatar* m_avatar;
  QLabel* m_chevron;
};

}  // namespace shell
