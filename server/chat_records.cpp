/*
 * Stores chat messages and turns their rows back into the JSON that clients receive. A message is
 * one row holding a JSON object of its own fields, while reactions and poll votes sit in tables of
 * their own and are joined in each time a message is rendered. The single-message and listing
 * queries share one column list and one rendering function, so both give the same shape. Storing a
 * message also updates its group's preview and timestamp. Database failures surface as exceptions
 * from the Database calls.
 */
#include "chat_records.h"

#include "database.h"
#include "http_api.h"

#include <QDateTime>
#include <QUuid>

namespace service::chat {

namespace {

// Parsing runs with exceptions off: malformed text yields a discarded value, which is not an
// object, so it ends as {} just as an array or an empty string does. Callers can look up keys
// without checking first.
Json parsedObject(const QString& text) {
  Json j = Json::parse(text.toStdString(), nullptr, false);
  return j.is_object() ? j : Json::object();
}

Json reactionsOf(Database& db, const QString& messageId) {
  // Emoji in the order of their first reaction, users in the order they reacted.
  QSqlQuery rows = db.exec(QStringLiteral("SELECT emoji, user_id FROM chat_reactions WHERE message_id = ? "
                                          "ORDER BY (SELECT MIN(r.rowid) FROM chat_reactions r "
                                          "WHERE r.message_id = chat_reactions.message_id "
                                          "AND r.emoji = chat_reactions.emoji), rowid"),
                           {messageId});
  Json reactions = Json::object();
  while (rows.next()) {
    const std::string emoji = rows.value(0).toString().toStdString();
    // An emoji's first row creates its array and later rows append to it: thumbs-up by a, then by
    // c, gives one key with [a, c].
    if (!reactions.contains(emoji)) reactions[emoji] = Json::array();
    reactions[emoji].push_back(rows.value(1).toString().toStdString());
  }
  return reactions;
}

// {"question", "options": [texts], "senderId", "votes": {"votes": {id: n}, "voters": {user: id}}}
Json pollOf(Database& db, const QString& messageId, const Json& stored) {
  Json counts = Json::object();
  Json voters = Json::object();
  // Missing or malformed options count as none, so the loop below adds no zero entries.
  const size_t options = stored.contains("options") && stored["options"].is_array() ? stored["options"].size() : 0;
  // Options are keyed by their index as text, and those without votes still appear: three options
  // start as {"0": 0, "1": 0, "2": 0}.
  for (size_t i = 0; i < options; ++i) counts[std::to_string(i)] = 0;
  QSqlQuery rows = db.exec(QStringLiteral("SELECT user_id, option_id FROM chat_poll_votes WHERE message_id = ? "
                                          "ORDER BY rowid"),
                           {messageId});
  while (rows.next()) {
    const std::string option = rows.value(1).toString().toStdString();
    voters[rows.value(0).toString().toStdString()] = option;
    // The default of 0 covers an option id outside the list, which then gets a key of its own. The
    // table holds one row per user and message, so the counts add up to the number of voters.
    counts[option] = counts.value(option, 0) + 1;
  }
  return Json{{"question", stored.value("question", "")},
              {"options", stored.value("options", Json::array())},
              {"senderId", stored.value("senderId", "")},
              {"votes", Json{{"votes", counts}, {"voters", voters}}}};
}

// Builds the message in layers, later ones winning: defaults for the keys listed here, then the
// stored fields, then the values taken from columns and other tables. The query must already stand
// on a row, and its columns must come in the order of kColumns, since they are read by position.
Json render(Database& db, const QString& baseUrl, const QSqlQuery& row) {
  // row: id, group_id, sender_id, timestamp, fields, photo, voice_note
  const QString id = row.value(0).toString();
  Json fields = parsedObject(row.value(4).toString());
  Json m{{"id", id.toStdString()},
         {"chatID", row.value(1).toString().toStdString()},
         {"senderID", row.value(2).toString().toStdString()},
         {"senderName", ""},
         {"receiverID", ""},
         {"receiverName", ""},
         {"message", ""},
         {"image", ""},
         {"caption", ""},
         {"money", ""},
         {"whoShared", ""},
         {"isMoneyShared", false},
         {"isGroup", false},
         {"isImageShared", false},
         {"isPoll", false},
         {"isVoiceNote", false},
         {"voiceNoteUrl", ""},
         {"voiceNoteDuration", 0},
         {"timestamp", row.value(3).toLongLong()}};
  Json poll = nullptr;
  for (auto& [key, value] : fields.items()) {
    if (key == "poll") {
      // The stored poll is held back from the output; it goes out as "pollModel", with its votes
      // counted.
      poll = value;
    } else if (key != "id" && key != "chatID" && key != "senderID" && key != "timestamp") {
      // The four keys excluded above come from the row's columns, so stored fields of the same
      // name cannot replace them.
      m[key] = value;
    }
  }
  // Runs after the stored fields are copied, so a stored file replaces an "image" among them. A
  // null column leaves that field or the empty default in place.
  if (!row.value(5).isNull())
    m["image"] = (baseUrl + QStringLiteral("/photos/") + row.value(5).toString()).toStdString();
  if (!row.value(6).isNull())
    m["voiceNoteUrl"] = (baseUrl + QStringLiteral("/media/") + row.value(6).toString()).toStdString();
  m["reactions"] = reactionsOf(db, id);
  // Without a stored poll object the variable is not an object, and the message gets no
  // "pollModel" key.
  if (poll.is_object()) m["pollModel"] = pollOf(db, id, poll);
  return m;
}

// render() reads these by index: a new column belongs at the end, and a reordering must be matched
// there.
const QString kColumns = QStringLiteral("id, group_id, sender_id, timestamp, fields, photo, voice_note");

}  // namespace

const QStringList& reactionEmoji() {
  static const QStringList emoji{QStringLiteral("👍"), QStringLiteral("❤️"), QStringLiteral("😂"),
                                 QStringLiteral("😮"), QStringLiteral("😢"),      QStringLiteral("👎")};
  return emoji;
}

QString store(Database& db, const NewMessage& message) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // In a group without messages MAX gives NULL, which converts to 0.
  const qint64 newest =
      db.scalar(QStringLiteral("SELECT MAX(timestamp) FROM chat_messages WHERE group_id = ?"), {message.groupId})
          .toLongLong();
  const qint64 wanted = message.at.value_or(QDateTime::currentMSecsSinceEpoch());
  // Timestamps strictly increase within the conversation: with the newest at 5000, a wanted 4000
  // or 5000 is stored as 5001, while 9000 stays 9000. Equal timestamps would let listMessages()
  // skip a message, because it asks for those greater than `since`.
  const qint64 at = std::max(wanted, newest + 1);
  db.exec(QStringLiteral("INSERT INTO chat_messages (id, group_id, sender_id, timestamp, fields, photo, voice_note) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {id, message.groupId, message.senderId, at, QString::fromStdString(message.fields.dump()),
           message.photo ? QVariant(*message.photo) : QVariant(),
           message.voiceNote ? QVariant(*message.voiceNote) : QVariant()});
  QString last = previewOf(message.fields);
  // A caption says more than the bare word "Photo", so it takes its place in the group's preview
  // when there is one.
  if (message.photo && last == QLatin1String("Photo")) {
    const QString caption = QString::fromStdString(message.fields.value("caption", ""));
    if (!caption.isEmpty()) last = caption;
  }
  // Checked last, so a poll's question replaces whatever preview was chosen above.
  if (message.fields.value("isPoll", false) && message.fields.contains("poll"))
    last = QString::fromStdString(message.fields["poll"].value("question", ""));
  // The two-argument MAX keeps the group's timestamp from moving backwards when a seeded message
  // is older than it; the preview text is replaced either way.
  db.exec(QStringLiteral("UPDATE business_groups SET last_message = ?, timestamp = MAX(timestamp, ?) WHERE id = ?"),
          {last, at, message.groupId});
  return id;
}

Json messageObject(Database& db, const QString& baseUrl, const QString& messageId) {
  QSqlQuery row =
      db.exec(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM chat_messages WHERE id = ?"), {messageId});
  if (!row.next()) throw HttpError(404, QStringLiteral("No such message in this conversation"));
  return render(db, baseUrl, row);
}

Json listMessages(Database& db, const QString& baseUrl, const QString& groupId, int limit,
                  std::optional<qint64> since) {
  // For timestamps 1 to 5 and a limit of 2, no `since` gives 4 and 5, while a `since` of 1 gives 2
  // and 3, so a caller can go on from the last one received. The first case picks the newest rows
  // in descending order inside and turns them round outside. The inner query passes rowid out as
  // "position" to break ties there; it comes after the columns render() reads.
  QSqlQuery rows =
      since ? db.exec(QStringLiteral("SELECT ") + kColumns +
                          QStringLiteral(" FROM chat_messages WHERE group_id = ? AND timestamp > ? "
                                         "ORDER BY timestamp, rowid LIMIT ?"),
                      {groupId, *since, limit})
            : db.exec(QStringLiteral("SELECT * FROM (SELECT ") + kColumns +
                          QStringLiteral(", rowid AS position FROM chat_messages WHERE group_id = ? "
                                         "ORDER BY timestamp DESC, rowid DESC LIMIT ?) ORDER BY timestamp, position"),
                      {groupId, limit});
  Json list = Json::array();
  while (rows.next()) list.push_back(render(db, baseUrl, rows));
  return list;
}

std::optional<QString> groupOf(Database& db, const QString& messageId) {
  const QVariant group = db.scalar(QStringLiteral("SELECT group_id FROM chat_messages WHERE id = ?"), {messageId});
  // scalar() gives an invalid QVariant when no row matches.
  if (!group.isValid()) return std::nullopt;
  return group.toString();
}

// The flags are tested in order and the first one set decides, so an image that also carries money
// is quoted as "Photo". A "message" that is absent or not a string gives an empty preview.
QString previewOf(const Json& message) {
  if (message.value("isImageShared", false)) return QStringLiteral("Photo");
  if (message.value("isVoiceNote", false)) return QStringLiteral("Voice note");
  if (message.value("isMoneyShared", false)) return QString::fromStdString(message.value("money", ""));
  const auto text = message.find("message");
  return text != message.end() && text->is_string() ? qtext(*text) : QString();
}

QString senderName(Database& db, const QString& userId) {
  // An unknown user yields empty text, which parses to {} and so ends as an empty name, the same
  // as a profile without one.
  const Json profile =
      parsedObject(db.scalar(QStringLiteral("SELECT profile FROM users WHERE id = ?"), {userId}).toString());
  const auto name = profile.find("name");
  return name != profile.end() && name->is_string() ? qtext(*name) : QString();
}

// A message whose stored text is malformed gives an empty object, which keeps it distinct from a
// message that does not exist.
std::optional<Json> fieldsOf(Database& db, const QString& messageId) {
  const QVariant fields = db.scalar(QStringLiteral("SELECT fields FROM chat_messages WHERE id = ?"), {messageId});
  if (!fields.isValid()) return std::nullopt;
  return parsedObject(fields.toString());
}

void recordOutcome(Database& db, const QString& messageId, const QString& outcome) {
  // The whole JSON is read, changed and written back, so the other fields survive. For an unknown
  // id the UPDATE matches no row and nothing is stored.
  Json fields = fieldsOf(db, messageId).value_or(Json::object());
  fields["actionStatus"] = outcome.toStdString();
  db.exec(QStringLiteral("UPDATE chat_messages SET fields = ? WHERE id = ?"),
          {QString::fromStdString(fields.dump()), messageId});
}

void toggleReaction(Database& db, const QString& messageId, const QString& emoji, const QString& userId) {
  const bool there = db.scalar(QStringLiteral("SELECT 1 FROM chat_reactions WHERE message_id = ? AND emoji = ? "
                                              "AND user_id = ?"),
                               {messageId, emoji, userId})
                         .isValid();
  if (there) {
    db.exec(QStringLiteral("DELETE FROM chat_reactions WHERE message_id = ? AND emoji = ? AND user_id = ?"),
            {messageId, emoji, userId});
  } else {
    // A reaction given again after being taken back is a new row with a new rowid, so
    // reactionsOf() lists that user after those who reacted in between.
    db.exec(QStringLiteral("INSERT INTO chat_reactions (message_id, emoji, user_id) VALUES (?, ?, ?)"),
            {messageId, emoji, userId});
  }
}

void vote(Database& db, const QString& messageId, const QString& userId, const QString& optionId) {
  // The key (message_id, user_id) turns a second vote into an update of the first row. The option
  // id is stored as given; it must be the option's index as text, such as "0", to be counted under
  // the keys pollOf() prepares.
  db.exec(QStringLiteral("INSERT INTO chat_poll_votes (message_id, user_id, option_id) VALUES (?, ?, ?) "
                         "ON CONFLICT (message_id, user_id) DO UPDATE SET option_id = excluded.option_id"),
          {messageId, userId, optionId});
}

std::optional<int> pollOptionCount(Database& db, const QString& messageId) {
  const Json fields =
      parsedObject(db.scalar(QStringLiteral("SELECT fields FROM chat_messages WHERE id = ?"), {messageId}).toString());
  const auto poll = fields.find("poll");
  // An unknown message parses to {} and lands here as well. A poll with an empty options array
  // passes and counts 0, which is not the same as none.
  if (!fields.value("isPoll", false) || poll == fields.end() || !poll->is_object()) return std::nullopt;
  const auto options = poll->find("options");
  if (options == poll->end() || !options->is_array()) return std::nullopt;
  return int(options->size());
}

void addAccount(Database& db, const NewAccount& account) {
  // The account id is generated here; the remaining values must follow the order of the column
  // list.
  db.exec(QStringLiteral("INSERT INTO group_accounts (account_id, group_id, account_number, account_type, balance, "
                         "created_timestamp, created_by, is_active) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
          {QUuid::createUuid().toString(QUuid::WithoutBraces), account.groupId, account.accountNumber,
           account.accountType, account.balance, account.createdAt, account.createdBy, account.isActive});
}

Json accountsOf(Database& db, const QString& groupId) {
  QSqlQuery rows = db.exec(QStringLiteral("SELECT account_id, group_id, account_number, account_type, balance, "
                                          "created_timestamp, created_by, is_active FROM group_accounts "
                                          "WHERE group_id = ? ORDER BY rowid"),
                           {groupId});
  Json list = Json::array();
  while (rows.next()) {
    // Values are read by their position in the SELECT above, so both lists change together.
    list.push_back(Json{{"accountId", rows.value(0).toString().toStdString()},
                        {"groupId", rows.value(1).toString().toStdString()},
                        {"accountNumber", rows.value(2).toString().toStdString()},
                        {"accountType", rows.value(3).toString().toStdString()},
                        {"balance", rows.value(4).toDouble()},
                        {"createdTimestamp", rows.value(5).toLongLong()},
                        {"createdBy", rows.value(6).toString().toStdString()},
                        {"isActive", rows.value(7).toBool()}});
  }
  return list;
}

}  // namespace service::chat
