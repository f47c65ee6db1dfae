#pragma once
// The bar below the content of the narrow layout: the first four visible entries and
// "More", which is selected while the active entry is not among the four.
#include <QList>
#include <QWidget>

class QHBoxLayout;

namespace shell {

class NavButton;

class BottomBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kEntries = 4;

  explicit BottomBar(QWidget* parent = nullptr);

  void setEntries(const QList<int>& visible, int activeNavIndex);

 Q_SIGNALS:
  // The entry at `position` among the visible ones was clicked.
  void destinationChosen(int position);
  void moreRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild(const QList<int>& shown);

  QHBoxLayout* m_row;
  QList<NavButton*> m_buttons;
  NavButton* m_more = nullptr;
  QList<int> m_entries;
};

}  // namespace shell
