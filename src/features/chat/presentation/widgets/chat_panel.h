#pragma once
// One conversation: the header with the group's initial, name and members, the strip of
// the group's accounts (group conversations only), the messages with their day
// separators, the reply bar and the composer. It watches the conversation's messages and
// accounts while it is shown and sends through the chat notifier.
//
// The list opens at the newest message and follows new ones only while the user is near
// its end (within 120 px), so someone reading older messages is never moved.
#include "core/state/provider.h"
#include "data/models/business_group.h"
#include "data/models/chat_message.h"

#include <QWidget>

#include <optional>

class ChatMessageModel;
class QLabel;
class QListView;
class QPlainTextEdit;
class QStackedWidget;
class QToolButton;
class QHBoxLayout;

class ChatPanel : public QWidget {
  Q_OBJECT
 public:
  // `withBack` puts a back button in the header (the narrow layout's pushed page).
  ChatPanel(state::ProviderContainer& container, BusinessGroup group, bool withBack, QWidget* parent = nullptr);

  [[nodiscard]] const BusinessGroup& group() const { return m_group; }
  [[nodiscard]] QListView* messageList() const { return m_list; }
  // Sends the composer's text (the send button and Enter do this).
  void send();
  void setReplyTo(std::optional<ChatMessage> message);
  // Scrolls to the newest message.
  void scrollToBottom();
  // Whether the list is within 120 px of its end.
  [[nodiscard]] bool isNearBottom() const;

 Q_SIGNALS:
  void backRequested();
  void infoRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void renderMessages();
  void renderAccounts();
  [[nodiscard]] QString userId() const;

  state::ProviderContainer& m_container;
  BusinessGroup m_group;
  state::ProviderSubscription m_messagesSub;
  state::ProviderSubscription m_accountsSub;
  QStackedWidget* m_states;  // loading, error, empty, list
  QLabel* m_errorText;
  QListView* m_list;
  ChatMessageModel* m_model;
  QWidget* m_accounts;
  QHBoxLayout* m_accountsRow;
  QWidget* m_replyBar;
  QLabel* m_replyName;
  QLabel* m_replyText;
  QPlainTextEdit* m_composer;
  std::optional<ChatMessage> m_replyTo;
  int m_lastMessageCount = 0;
};
