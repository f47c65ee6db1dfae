#pragma once
// The open tabs in a row that scrolls sideways (a plain wheel scrolls it too), with soft
// edges where more tabs lie out of sight.
#include <QList>
#include <QScrollArea>

#include <map>

class QHBoxLayout;

namespace shell {

class TabChip;

class TabStrip : public QScrollArea {
  Q_OBJECT
 public:
  explicit TabStrip(QWidget* parent = nullptr);

  // `tabs` are navigation indices in tab order. Chips of tabs that stay are kept, so
  // their decoration can animate.
  void setTabs(const QList<int>& tabs, int activePosition);

 Q_SIGNALS:
  void tabTapped(int position);
  void closeRequested(int position);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void placeFades();

  QHBoxLayout* m_row;
  std::map<int, TabChip*> m_chips;  // by navigation index
  QWidget* m_leftFade = nullptr;
  QWidget* m_rightFade = nullptr;
  QList<int> m_tabs;
};

}  // namespace shell
