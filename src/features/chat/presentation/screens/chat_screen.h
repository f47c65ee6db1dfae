#pragma once
// "Chat": the user's conversations (groups and direct ones) and one conversation at a
// time. In a window wider than 700 px (the window's width, the shell's rail included):
// the 280 px "Chats" column, the open conversation (or "Select a group to start
// chatting") and, on demand, the members beside it with "Leave Group". Narrower: the
// "Chats" page, from which a conversation opens as a pushed page with a way back (its
// back button, or Escape). Choosing a conversation makes its group the active one.
//
// "Leave Group" takes the user out of the group on the service (the owner cannot leave
// and is not offered it); on success the groups are loaded again.
#include "core/state/provider.h"
#include "data/models/business_group.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ChatPanel;
class QListView;
class QStackedWidget;
class QVBoxLayout;

class ChatScreen : public QWidget {
  Q_OBJECT
 public:
  // OverTurns (StagedBuild): the pages a part a turn, then the groups watched, which opens
  // the conversation; the shell asks for it. AtOnce for a screen built on its own.
  enum class Build { AtOnce, OverTurns };

  explicit ChatScreen(state::ProviderContainer& container, Build build = Build::AtOnce, QWidget* parent = nullptr);

  [[nodiscard]] bool isWide() const { return m_wide; }
  // The conversation open in the wide layout; null in the narrow one or before a choice.
  [[nodiscard]] ChatPanel* openPanel() const;
  [[nodiscard]] bool isInfoOpen() const { return m_infoOpen; }
  // Opens the group's conversation as the user's tap on it does.
  void openGroup(const BusinessGroup& group);
  // Asks, and on "Leave" takes the user out of the open group.
  [[nodiscard]] QCoro::Task<void> leaveGroup();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The parts, in the order they are built (and so in the order Tab passes through them).
  void buildStatePages();
  void buildWideLayout();
  void buildNarrowLayout();
  void watchGroups();
  void render();
  void followWindowWidth();
  void showInWide(const BusinessGroup& group);
  void setInfoOpen(bool open);
  void renderInfo();
  [[nodiscard]] QString userId() const;

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_groupsSub;
  QStackedWidget* m_pages;  // loading, none, wide, narrow
  QListView* m_wideList = nullptr;
  QListView* m_narrowList = nullptr;
  QStackedWidget* m_centre = nullptr;  // "Select a group", the panel
  QWidget* m_panelHost = nullptr;
  QPointer<ChatPanel> m_panel;
  QWidget* m_info = nullptr;
  QWidget* m_infoDivider = nullptr;
  QWidget* m_infoBody = nullptr;  // rebuilt for each group shown
  std::optional<BusinessGroup> m_selected;
  QPointer<QWidget> m_watchedWindow;
  bool m_wide = false;
  bool m_infoOpen = false;
  bool m_watching = false;  // the groups watched: every page is there
};
