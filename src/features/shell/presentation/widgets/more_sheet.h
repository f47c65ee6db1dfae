#pragma once
// The rows of the narrow layout's "More" sheet: the entries after the bottom bar's four,
// the active one selected, then "Sign Out".
#include <QList>
#include <QWidget>

namespace shell {

class MoreSheet : public QWidget {
  Q_OBJECT
 public:
  MoreSheet(const QList<int>& entries, int activeNavIndex, QWidget* parent = nullptr);

 Q_SIGNALS:
  void entryChosen(int navIndex);
  void signOutRequested();
};

}  // namespace shell
