#pragma once
// The account menu: a small pop-up card with "Edit Profile" and, after a line, the red
// "Sign Out". It closes (and deletes itself) before it says which was chosen. The card is
// opaque and its window is cut to the card's rounded shape: without a compositing window
// manager a see-through window shows black wherever it is see-through, so the card draws
// no soft shadow of its own.
#include <QWidget>

namespace shell {

class AccountMenu : public QWidget {
  Q_OBJECT
 public:
  explicit AccountMenu(QWidget* parent);

 Q_SIGNALS:
  void editProfileRequested();
  void signOutRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell
