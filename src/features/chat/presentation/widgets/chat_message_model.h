#pragma once
// The conversation as the message list shows it: one row per message, oldest first, each
// knowing whether a day separator stands above it, whether it is the user's own, and
// where an own unconfirmed message stands. Painted by MessageBubbleDelegate.
#include "data/models/business_group.h"
#include "features/chat/providers/chat_provider.h"

#include <QAbstractListModel>
#include <QDate>

class ChatMessageModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    MessageRole = Qt::UserRole + 1,  // const ChatMessage* (valid until the next change)
    DaySeparatorRole,                // QString: the separator's label, empty when none
    MineRole,                        // bool
    NotSentRole,                     // bool: the service never took it
    SenderNameShownRole,             // bool: another member's message in a group
  };

  explicit ChatMessageModel(QObject* parent = nullptr);

  // Replaces the rows; `today` dates the separators.
  void setConversation(const ChatMessagesState& state, const QString& userId, bool isGroup, const QDate& today);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] const ChatMessage* messageAt(int row) const;

 private:
  struct Row {
    ChatMessage message;
    QString separator;
    bool mine = false;
    bool notSent = false;
  };
  QList<Row> m_rows;
  bool m_isGroup = true;
};
