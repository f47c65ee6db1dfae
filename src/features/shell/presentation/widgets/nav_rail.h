#pragma once
// The side rail of the wide layout: the logo and name, the visible navigation entries and
// the sign-out foot, scrolling when the window is too short. Extended (220 px) it shows
// labels; compact (80 px) only icons.
#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace shell {

class DividerLine;
class NavButton;
class RailLogo;
class SignOutButton;

class NavRail : public QWidget {
  Q_OBJECT
 public:
  explicit NavRail(QWidget* parent = nullptr);

  // `visible` are navigation indices in order; the entry of `activeNavIndex` is selected,
  // or the first when it is not among them.
  void setEntries(const QList<int>& visible, int activeNavIndex, bool extended);
  [[nodiscard]] bool extended() const { return m_extended; }

 Q_SIGNALS:
  // The entry at `position` among the visible ones was clicked.
  void destinationChosen(int position);
  void signOutRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild(const QList<int>& visible, bool extended);

  QScrollArea* m_scroll;
  QVBoxLayout* m_column;
  QWidget* m_header;
  RailLogo* m_logo;
  QLabel* m_title;
  DividerLine* m_divider;
  QVBoxLayout* m_destinations;
  SignOutButton* m_signOut;
  QList<NavButton*> m_buttons;
  QList<int> m_entries;
  bool m_extended = true;
};

}  // namespace shell
