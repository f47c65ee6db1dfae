#include "features/chat/presentation/widgets/chat_message_model.h"

#include "features/chat/presentation/widgets/chat_text.h"

ChatMessageModel::ChatMessageModel(QObject* parent) : QAbstractListModel(parent) {}

void ChatMessageModel::setConversation(const ChatMessagesState& state, const QString& userId, bool isGroup,
                                       const QDate& today) {
  QList<Row> rows;
  rows.reserve(state.messages.size());
  QDate previous;
  for (const ChatMessage& m : state.messages) {
    const QDate day = m.dateTime().date();
    Row row{m, {}, !userId.isEmpty() && m.senderID == userId, state.delivery(m.id) == Delivery::NotSent};
    if (rows.isEmpty() || day != previous) row.separator = chattext::dayLabel(day, today);
    previous = day;
    rows.append(std::move(row));
  }
  beginResetModel();
  m_rows = std::move(rows);
  m_isGroup = isGroup;
  endResetModel();
}

int ChatMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const ChatMessage* ChatMessageModel::messageAt(int row) const {
  return row >= 0 && row < m_rows.size() ? &m_rows.at(row).message : nullptr;
}

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const Row& row = m_rows.at(index.row());
  switch (role) {
    case Qt::DisplayRole: return row.message.message;
    case MessageRole: return QVariant::fromValue(static_cast<const void*>(&row.message));
    case DaySeparatorRole: return row.separator;
    case MineRole: return row.mine;
    case NotSentRole: return row.notSent;
    case SenderNameShownRole: return !row.mine && m_isGroup;
    default: return {};
  }
}
