#pragma once
// The chat as the service keeps it: messages of a conversation with their reactions and
// poll votes, the pictures and voice notes they carry, and the group's money accounts.
//
// A stored message keeps its own fields as JSON; its picture or voice note is kept by
// file name and given out under the service's own address, so seeded and uploaded files
// alike follow wherever the service listens. Polls are given out with their options as
// texts, each user's choice under "votes", which lets every member see what they chose.
#include "service_json.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace service {
class Database;
}

namespace service::chat {

// The reactions a member may give, in the order the picker shows them.
[[nodiscard]] const QStringList& reactionEmoji();

struct NewMessage {
  QString groupId;
  QString senderId;
  Json fields = Json::object();      // what the message says: "message", card flags, ...
  std::optional<QString> photo;      // a stored picture's file name
  std::optional<QString> voiceNote;  // a stored voice note's file name (chat_media)
  // The time to store (seeding); absent: now. Never earlier than the conversation's
  // newest message, so the order of sending is the order of the timestamps.
  std::optional<qint64> at;
};

// Stores the message and makes it the group's last message; returns its id.
[[nodiscard]] QString store(Database& db, const NewMessage& message);

// The message as the listing gives it, with addresses under `baseUrl`.
[[nodiscard]] Json messageObject(Database& db, const QString& baseUrl, const QString& messageId);
// Without `since`: the newest `limit` messages; with it: the first `limit` newer than it.
// Oldest first.
[[nodiscard]] Json listMessages(Database& db, const QString& baseUrl, const QString& groupId, int limit,
                                std::optional<qint64> since);
// The group a message belongs to; none when there is no such message.
[[nodiscard]] std::optional<QString> groupOf(Database& db, const QString& messageId);
// What a reply to the message quotes: "Photo", "Voice note", the amount, or its text.
[[nodiscard]] QString previewOf(const Json& message);
// The sender's display name ("" when the profile has none).
[[nodiscard]] QString senderName(Database& db, const QString& userId);

// The message's own fields as stored (its text, card flags and card fields); none when
// there is no such message.
[[nodiscard]] std::optional<Json> fieldsOf(Database& db, const QString& messageId);
// Records the outcome of the decision on a card as the message's "actionStatus".
void recordOutcome(Database& db, const QString& messageId, const QString& outcome);

// Adds the user's reaction, or takes it back when it is there.
void toggleReaction(Database& db, const QString& messageId, const QString& emoji, const QString& userId);
// The user's one vote: a first vote, the same again (nothing changes), or a move.
void vote(Database& db, const QString& messageId, const QString& userId, const QString& optionId);
// The number of options of a poll message; none when the message is no poll.
[[nodiscard]] std::optional<int> pollOptionCount(Database& db, const QString& messageId);

struct NewAccount {
  QString groupId;
  QString accountNumber;
  QString accountType;
  double balance = 0;
  QString createdBy;
  qint64 createdAt = 0;
  bool isActive = true;
};
void addAccount(Database& db, const NewAccount& account);
[[nodiscard]] Json accountsOf(Database& db, const QString& groupId);

}  // namespace service::chat
