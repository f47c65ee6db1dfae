#pragma once
// One conversation: the header with the group's avatar, name and members, the strip of
// the group's accounts (group conversations only), the messages with their day
// separators, the reply bar and the composer with its attach menu. It watches the
// conversation's messages and accounts while it is shown and acts through the chat
// notifier: sends, votes, reactions, and pictures picked, captioned and uploaded.
//
// The list opens at the newest message and follows new ones only while the user is near
// its end (within 120 px), so someone reading older messages is never moved.
#include "core/state/provider.h"
#include "data/models/business_group.h"
#include "data/models/chat_message.h"
#include "features/chat/presentation/widgets/attach_menu.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class ChatImages;
class ChatMessageModel;
class MessageBubbleDelegate;
class MessageEntrance;
class MessageRowStates;
class VoiceNotePlayers;
class QLabel;
class QListView;
class UserAvatar;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;
class QVariantAnimation;

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  // `withBack` puts a back button in the header (the narrow layout's pushed page);
  // `withInfo` the "Group info" button (the wide layout, which has the members panel).
  ChatPanel(state::ProviderContainer& container, BusinessGroup group, bool withBack, bool withInfo = true,
            QWidget* parent = nullptr);
  ~ChatPanel() override;

  [[nodiscard]] const BusinessGroup& group() const { return m_group; }
  // The same conversation's group as it is now (its members, say): the header and the
  // rows' avatars and names follow it. A group with another id needs a panel of its own.
  void setGroup(BusinessGroup group);
  [[nodiscard]] QListView* messageList() const { return m_list; }
  [[nodiscard]] ChatMessageModel* messageModel() const { return m_model; }
  [[nodiscard]] MessageBubbleDelegate* bubbleDelegate() const { return m_delegate; }
  [[nodiscard]] MessageRowStates* rowStates() const { return m_states; }
  [[nodiscard]] MessageEntrance* entrance() const { return m_entrance; }
  [[nodiscard]] const std::optional<ChatMessage>& replyTo() const { return m_replyTo; }
  // The composer's text; a new panel for another conversation starts with the old one's.
  [[nodiscard]] QString draft() const;
  void setDraft(const QString& text);
  // Draws the "Group info" button in the primary colour while the members panel is open.
  void setInfoOpen(bool open);

  // Sends the composer's text (the send button and Enter do this).
  void send();
  void setReplyTo(std::optional<ChatMessage> message);
  // Scrolls to the newest message after the current frame: at once (and again after
  // 100, 350 and 800 ms, while still near the end, for rows that grow late), or over
  // 300 ms.
  void scrollToBottom(bool instant = false);
  // Whether the list is within 120 px of its end.
  [[nodiscard]] bool isNearBottom() const;
  // The attach menu, and what its entries do.
  [[nodiscard]] QCoro::Task<void> showAttachMenu();
  [[nodiscard]] QCoro::Task<void> pickAndSendImage();
  void openPage(const QString& title, QWidget* screen);

 Q_SIGNALS:
  void backRequested();
  void infoRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void renderMessages();
  void renderAccounts();
  void fitComposer();
  void runAttachAction(AttachMenuEntry::Action action);
  [[nodiscard]] QCoro::Task<void> sendPicked(QString path);
  [[nodiscard]] QCoro::Task<void> openImage(QString messageId);
  [[nodiscard]] QString userId() const;
  [[nodiscard]] std::optional<ChatMessage> shownMessage(const QString& messageId) const;

  state::ProviderContainer& m_container;
  BusinessGroup m_group;
  state::ProviderSubscription m_messagesSub;
  state::ProviderSubscription m_accountsSub;
  QStackedWidget* m_pages;  // loading, error, empty, list
  QLabel* m_errorText;
  QListView* m_list;
  ChatMessageModel* m_model;
  MessageRowStates* m_states;
  ChatImages* m_images;
  MessageBubbleDelegate* m_delegate;
  MessageEntrance* m_entrance;
  VoiceNotePlayers* m_players;
  QToolButton* m_infoButton = nullptr;
  UserAvatar* m_avatar;
  QLabel* m_title;
  QLabel* m_subtitle;
  QWidget* m_accounts;
  QHBoxLayout* m_accountsRow;
  QWidget* m_replyBar;
  QLabel* m_replyName;
  QLabel* m_replyText;
  QPlainTextEdit* m_composer;
  std::optional<ChatMessage> m_replyTo;
  int m_lastMessageCount = 0;
  QPointer<QVariantAnimation> m_scroll;
};
