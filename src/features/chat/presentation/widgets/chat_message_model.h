#pragma once
// The conversation as the message list shows it: one row per message, oldest first, each
// knowing whether a day separator stands above it, whether it is the user's own, and
// where an own unconfirmed message stands. Painted by MessageBubbleDelegate.
//
// A poll's answer usually changes nothing or adds messages at the end, so the rows are
// updated in place: unchanged rows keep their revision (the delegate keeps their measured
// height by it), new ones are inserted, and the list is reset only when messages left or
// moved. That keeps a conversation of thousands of messages cheap to refresh.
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
    RevisionRole,                    // quint64: changes whenever the row's look may change
    IdRole,                          // QString: the message id
  };

  explicit ChatMessageModel(QObject* parent = nullptr);

  // Replaces the rows; `today` dates the separators.
  void setConversation(const ChatMessagesState& state, const QString& userId, bool isGroup, const QDate& today);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] const ChatMessage* messageAt(int row) const;
  // The row of a message id; -1 when it is not shown.
  [[nodiscard]] int rowOf(const QString& messageId) const;
  // Tells the views that a row's look changed (a picker opened, a card started playing).
  void touch(const QString& messageId);

 private:
  struct Row {
    ChatMessage message;
    QString separator;
    bool mine = false;
    bool notSent = false;
    quint64 revision = 0;

    [[nodiscard]] bool looksLike(const Row& other) const {
      return mine == other.mine && notSent == other.notSent && separator == other.separator && message == other.message;
    }
  };
  QList<Row> m_rows;
  QHash<QString, int> m_rowOf;
  bool m_isGroup = true;
  quint64 m_nextRevision = 1;
};
