/*
 * Turns each new state of a conversation into the smallest change of the rows already shown. A
 * fresh list of rows is built and compared with the old one by message id: the same ids at the
 * front mean updating changed rows and appending the rest, anything else means a reset. Each row
 * that is new or changed takes the next number as its revision, and m_rowOf keeps the way from id
 * to row in step.
 */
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
    // Without a user id no row is the user's own; otherwise a message with an empty sender would
    // match it.
    Row row{m, {}, !userId.isEmpty() && m.senderID == userId, state.delivery(m.id) == Delivery::NotSent};
    // Messages of Monday, Monday and Tuesday get a label, none and a label. The isEmpty test gives
    // the first row its label even if its date is invalid and so equals the null `previous`.
    if (rows.isEmpty() || day != previous) row.separator = chattext::dayLabel(day, today);
    previous = day;
    rows.append(std::move(row));
  }

  // The rows shown stay where they are when the new list begins with the same ids.
  const qsizetype kept = std::min(rows.size(), m_rows.size());
  // With a, b, c shown, the list a, b, c, d updates in place; b, c, d or a, b resets.
  bool samePrefix = isGroup == m_isGroup && rows.size() >= m_rows.size();
  for (qsizetype i = 0; samePrefix && i < kept; ++i) samePrefix = rows.at(i).message.id == m_rows.at(i).message.id;
  if (!samePrefix) {
    for (Row& row : rows) row.revision = m_nextRevision++;
    beginResetModel();
    m_rows = std::move(rows);
    m_isGroup = isGroup;
    m_rowOf.clear();
    for (int i = 0; i < m_rows.size(); ++i) m_rowOf.insert(m_rows.at(i).message.id, i);
    endResetModel();
    return;
  }

  int firstChanged = -1, lastChanged = -1;
  for (qsizetype i = 0; i < kept; ++i) {
    Row& shown = m_rows[i];
    // looksLike leaves the revision out, as a freshly built row still has 0; an unchanged row is
    // skipped and keeps its number.
    if (rows.at(i).looksLike(shown)) continue;
    const quint64 revision = m_nextRevision++;
    shown = std::move(rows[i]);
    shown.revision = revision;
    if (firstChanged < 0) firstChanged = int(i);
    lastChanged = int(i);
  }
  if (firstChanged >= 0) {
    // Heights may change with the content (a new chip row, a longer poll).
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // One range spans all changes: rows 2 and 7 announce 2 to 7, but 3 to 6 keep their revisions.
    Q_EMIT dataChanged(index(firstChanged), index(lastChanged));
  }
  if (rows.size() > kept) {
    beginInsertRows({}, int(kept), int(rows.size() - 1));
    for (qsizetype i = kept; i < rows.size(); ++i) {
      rows[i].revision = m_nextRevision++;
      // The size before the append is the new row's index, so this line must come first.
      m_rowOf.insert(rows.at(i).message.id, int(m_rows.size()));
      m_rows.append(std::move(rows[i]));
    }
    endInsertRows();
  }
}

void ChatMessageModel::touch(const QString& messageId) {
  const int row = rowOf(messageId);
  if (row < 0) return;
  // What changed lies outside the message, so comparing rows would not notice it; the new revision
  // does.
  m_rows[row].revision = m_nextRevision++;
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  Q_EMIT dataChanged(index(row), index(row));
}

int ChatMessageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

const ChatMessage* ChatMessageModel::messageAt(int row) const {
  return row >= 0 && row < m_rows.size() ? &m_rows.at(row).message : nullptr;
}

// An unknown id gives -1, for which messageAt returns null, so the two can be chained without a
// check between them.
int ChatMessageModel::rowOf(const QString& messageId) const { return m_rowOf.value(messageId, -1); }

QVariant ChatMessageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const Row& row = m_rows.at(index.row());
  switch (role) {
    case Qt::DisplayRole: return row.message.message;
    // Travels as an untyped pointer, so the reader must cast it back to const ChatMessage*.
    case MessageRole: return QVariant::fromValue(static_cast<const void*>(&row.message));
    case DaySeparatorRole: return row.separator;
    case MineRole: return row.mine;
    case NotSentRole: return row.notSent;
    case SenderNameShownRole: return !row.mine && m_isGroup;
    case RevisionRole: return QVariant::fromValue(row.revision);
    case IdRole: return row.message.id;
    default: return {};
  }
}
