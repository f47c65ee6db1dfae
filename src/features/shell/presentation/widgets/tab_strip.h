#pragma once
// The open tabs in a row that scrolls sideways. Where more tabs lie out of sight, that end
// shows an arrow over a soft edge; a click on it brings the next hidden tab into view. A
// plain wheel scrolls the row too, and a tab reached by Tab scrolls into view.
#include <QList>
#include <QScrollArea>

#include <map>

class QHBoxLayout;

namespace shell {

class TabChip;
class TabStripArrow;

// How far below the strip's top the tabs begin.
inline constexpr int kTabRowTop = 16;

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
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void placeArrows();
  void reveal(bool later);

  QHBoxLayout* m_row;
  std::map<int, TabChip*> m_chips;        // by navigation index
  TabStripArrow* m_leftArrow = nullptr;   // Owned (child).
  TabStripArrow* m_rightArrow = nullptr;  // Owned (child).
  QList<int> m_tabs;
};

}  // namespace shell
