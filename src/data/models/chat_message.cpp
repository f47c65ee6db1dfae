/*
 * Reads a chat message from JSON with its reactions and poll, writes part of it back, and answers
 * small questions about it. ChatMessage::fromJson goes through the keys one by one with the
 * helpers at the top, and the first value that throws ends the read with no message.
 * PollModel::fromJson brings two wire shapes to one list of options, so later code need not know
 * which one arrived. The values hold no link to their JSON source, and changes are made on copies
 * through copyWith.
 */
#include "data/models/chat_message.h"

#include "core/utils/json_fields.h"
#include "core/utils/money.h"

namespace {

constexpr const char* kMessage = "ChatMessage";
constexpr const char* kPoll = "PollModel";
constexpr const char* kOption = "PollOption";

// Absent reads as empty text, so callers cannot tell a key that was not sent from one sent empty.
QString textOf(const Json& object, const char* key, const char* record) {
  return jsonfield::text(object, key, record).value_or(QString());
}

bool flag(const Json& object, const char* key, const char* record) {
  return jsonfield::flag(object, key, record).value_or(false);
}

qint64 whole(const Json& object, const char* key, const char* record) {
  return jsonfield::wholeClamped(object, key, record).value_or(0);
}

// A negative amount is refused unless the caller passes Sign::Either, as only the account
// transaction amount does.
double amountOf(const Json& object, const char* key, const char* record,
                jsonfield::Sign sign = jsonfield::Sign::NotNegative) {
  return jsonfield::amount(object, key, record, sign).value_or(0);
}

// An amount the cards show, sent as a number or as text that reads as one: past the
// service's bounds either way, the message is malformed. Other text is shown as it stands.
void checkShownAmount(const Json& object, const char* key, const char* record) {
  const Json* v = jsonfield::present(object, key);
  if (!v) return;
  // The result is dropped on purpose: the call is made only because it throws for an amount out of
  // bounds.
  if (v->is_number()) (void)jsonfield::amount(object, key, record);
  if (!v->is_string()) return;
  const std::optional<double> read = money::parse(json::toQString(*v), true);
  // Text that parses to 2000000000000 is past the limit and throws, while text that does not parse
  // as a number passes.
  if (read && !jsonfield::isAmount(*read)) jsonfield::wrongKind(record, key, "an amount from 0 to 1000000000000");
}

// Any JSON value as text: a text as it stands, anything else as JSON writes it (2, true).
QString anyAsText(const Json& value) {
  // dump() would put quotes around a text, so texts are taken directly. A number 2 becomes "2",
  // which can then match an option id or a user id.
  if (value.is_string()) return json::toQString(value);
  return QString::fromStdString(value.dump());
}

Reactions readReactions(const Json& object) {
  Reactions reactions;
  const Json* value = jsonfield::present(object, "reactions");
  if (!value || !value->is_object()) return reactions;
  // An emoji with an empty list is still kept, as a reaction with no users; only values that are
  // not lists are skipped.
  for (const auto& [emoji, users] : value->items()) {
    if (!users.is_array()) continue;
    Reaction r{QString::fromStdString(emoji), {}};
    for (const Json& user : users) r.userIds.append(anyAsText(user));
    reactions.append(std::move(r));
  }
  return reactions;
}

std::optional<PollModel> readPoll(const Json& object) {
  // "pollModel" wins whenever it is there, even when it is no object.
  const Json* value = jsonfield::present(object, "pollModel");
  if (!value) value = jsonfield::present(object, "poll");
  if (!value || !value->is_object()) return std::nullopt;
  // From here on the poll is read strictly: once an object is found, a wrong value inside it fails
  // the whole message.
  return PollModel::fromJson(*value);
}

}  // namespace

PollOption PollOption::fromJson(const Json& object) {
  jsonfield::requireObject(object, kOption);
  return PollOption{textOf(object, "id", kOption), textOf(object, "text", kOption), whole(object, "votes", kOption)};
}

Json PollOption::toJson() const {
  return Json{{"id", json::fromQString(id)}, {"text", json::fromQString(text)}, {"votes", votes}};
}

PollModel PollModel::fromJson(const Json& object) {
  jsonfield::requireObject(object, kPoll);
  PollModel poll;
  poll.question = textOf(object, "question", kPoll);
  poll.senderId = textOf(object, "senderId", kPoll);
  const Json* raw = jsonfield::present(object, "options");
  if (raw && !raw->is_array()) jsonfield::wrongKind(kPoll, "options", "a list");
  // The first entry alone decides the shape. If it is a text, all entries are taken as texts,
  // whatever their kind; otherwise entries that are not objects are skipped. A missing or empty
  // list goes the object way and still keeps its "totalVotes".
  const bool textOptions = raw && !raw->empty() && raw->front().is_string();
  if (!textOptions) {
    // In this shape the total is taken as sent, not added up, so it can differ from the sum of the
    // option votes.
    poll.totalVotes = whole(object, "totalVotes", kPoll);
    if (raw) {
      for (const Json& entry : *raw)
        if (entry.is_object()) poll.options.append(PollOption::fromJson(entry));
    }
    return poll;
  }

  // Counts are keyed by option position as text. They are collected before the options are built,
  // because "votes" may name only some of the positions.
  QMap<QString, qint64> counts;
  if (const Json* votes = jsonfield::present(object, "votes"); votes && votes->is_object()) {
    if (const Json* perOption = jsonfield::present(*votes, "votes"); perOption && perOption->is_object()) {
      for (const auto& [option, count] : perOption->items()) {
        if (count.is_null()) {
          counts.insert(QString::fromStdString(option), 0);
          continue;
        }
        // whole() reads a value by key, so the bare count is wrapped in a small object to get the
        // same checks as the other counts.
        const Json holder{{"count", count}};
        counts.insert(QString::fromStdString(option), whole(holder, "count", "PollModel.votes"));
      }
    }
    if (const Json* voters = jsonfield::present(*votes, "voters"); voters && voters->is_object()) {
      // A choice sent as the number 1 is stored as "1", the form of the option ids made below, so
      // votedOption can be compared with them.
      for (const auto& [user, option] : voters->items())
        poll.voters.insert(QString::fromStdString(user), anyAsText(option));
    }
  }
  // The total is summed from the options, and a "totalVotes" key is not read here. With options
  // "Tea" and "Coffee" and counts {"1": 3, "7": 2}, Tea gets 0 and Coffee 3, and the total is 3:
  // position 7 has no option, so its count is left out.
  qint64 total = 0;
  for (qsizetype i = 0; i < qsizetype(raw->size()); ++i) {
    const QString id = QString::number(i);
    const qint64 votes = counts.value(id, 0);
    poll.options.append(PollOption{id, anyAsText(raw->at(size_t(i))), votes});
    total += votes;
  }
  poll.totalVotes = total;
  return poll;
}

// A poll that came as plain texts is written with its position ids and counts in place, but
// without the voters, so votedOption finds nothing once it is read back.
Json PollModel::toJson() const {
  Json list = Json::array();
  for (const PollOption& o : options) list.push_back(o.toJson());
  return Json{{"question", json::fromQString(question)},
              {"options", std::move(list)},
              {"senderId", json::fromQString(senderId)},
              {"totalVotes", totalVotes}};
}

// The id is returned as the voters map has it, without checking that such an option exists.
std::optional<QString> PollModel::votedOption(const QString& userId) const {
  const auto it = voters.constFind(userId);
  if (it == voters.constEnd()) return std::nullopt;
  return *it;
}

ChatMessage ChatMessage::fromJson(const Json& o) {
  jsonfield::requireObject(o, kMessage);
  ChatMessage m;
  m.reactions = readReactions(o);
  // The poll is read whatever isPoll says, and the loan details whatever isLoanRequest says, so a
  // flag and its details can disagree.
  m.pollModel = readPoll(o);
  m.id = textOf(o, "id", kMessage);
  m.chatID = textOf(o, "chatID", kMessage);
  m.senderID = textOf(o, "senderID", kMessage);
  m.senderName = textOf(o, "senderName", kMessage);
  m.receiverID = textOf(o, "receiverID", kMessage);
  m.receiverName = textOf(o, "receiverName", kMessage);
  m.message = textOf(o, "message", kMessage);
  m.image = textOf(o, "image", kMessage);
  m.caption = textOf(o, "caption", kMessage);
  m.money = textOf(o, "money", kMessage);
  // textOf has already refused a "money" value that is not text, so this call only checks what the
  // text reads as. The number branch of checkShownAmount serves the loan details.
  checkShownAmount(o, "money", kMessage);
  m.whoShared = textOf(o, "whoShared", kMessage);
  m.isMoneyShared = flag(o, "isMoneyShared", kMessage);
  m.isGroup = flag(o, "isGroup", kMessage);
  m.isImageShared = flag(o, "isImageShared", kMessage);
  m.isPoll = flag(o, "isPoll", kMessage);
  m.isVoiceNote = flag(o, "isVoiceNote", kMessage);
  m.voiceNoteUrl = textOf(o, "voiceNoteUrl", kMessage);
  m.voiceNoteDuration = whole(o, "voiceNoteDuration", kMessage);
  m.timestamp = whole(o, "timestamp", kMessage);
  m.isLoanRequest = flag(o, "isLoanRequest", kMessage);
  if (const Json* loan = jsonfield::present(o, "loanRequestModel"); loan && loan->is_object()) {
    // Both amounts are checked before the object is kept, because it is stored as raw JSON and
    // nothing else in it is checked here.
    for (const char* key : {"amount", "totalRepayment"}) checkShownAmount(*loan, key, "loanRequestModel");
    m.loanRequestModel = *loan;
  }
  m.isMemberWithdrawalRequest = flag(o, "isMemberWithdrawalRequest", kMessage);
  m.memberWithdrawalStatus = textOf(o, "memberWithdrawalStatus", kMessage);
  m.memberWithdrawalAmount = amountOf(o, "memberWithdrawalAmount", kMessage);
  m.memberWithdrawalMemberName = textOf(o, "memberWithdrawalMemberName", kMessage);
  m.memberWithdrawalReason = textOf(o, "memberWithdrawalReason", kMessage);
  m.isMemberAccountTransactionCard = flag(o, "isMemberAccountTransactionCard", kMessage);
  m.memberAccountTransactionType = textOf(o, "memberAccountTransactionType", kMessage);
  // A transaction on an account may take money off it as well as add to it.
  m.memberAccountTransactionAmount = amountOf(o, "memberAccountTransactionAmount", kMessage, jsonfield::Sign::Either);
  m.memberAccountMemberName = textOf(o, "memberAccountMemberName", kMessage);
  m.isAiAnalysis = flag(o, "isAiAnalysis", kMessage);
  m.aiAnalysisText = textOf(o, "aiAnalysisText", kMessage);
  m.isAiReport = flag(o, "isAiReport", kMessage);
  m.isGuarantorInvitation = flag(o, "isGuarantorInvitation", kMessage);
  m.guarantorInvitationId = textOf(o, "guarantorInvitationId", kMessage);
  m.invitationType = textOf(o, "invitationType", kMessage);
  m.requestedGuarantorId = textOf(o, "requestedGuarantorId", kMessage);
  m.isGuarantorNotification = flag(o, "isGuarantorNotification", kMessage);
  m.requestedGuarantorName = textOf(o, "requestedGuarantorName", kMessage);
  m.isExtensionRequest = flag(o, "isExtensionRequest", kMessage);
  m.isReviewRequest = flag(o, "isReviewRequest", kMessage);
  m.isLoanApprovalRequest = flag(o, "isLoanApprovalRequest", kMessage);
  m.loanApprovalRequestId = textOf(o, "loanApprovalRequestId", kMessage);
  m.memberWithdrawalRequestId = textOf(o, "memberWithdrawalRequestId", kMessage);
  m.actionStatus = textOf(o, "actionStatus", kMessage);
  m.replyToMessageId = textOf(o, "replyToMessageId", kMessage);
  m.replyToSenderName = textOf(o, "replyToSenderName", kMessage);
  m.replyToText = textOf(o, "replyToText", kMessage);
  return m;
}

// The reply fields and loan details are left out along with the card fields, so a message written
// here and read back is not always equal to the first.
Json ChatMessage::toJson() const {
  Json reactionMap = Json::object();
  for (const Reaction& r : reactions) {
    Json users = Json::array();
    for (const QString& u : r.userIds) users.push_back(json::fromQString(u));
    // Reactions become an object keyed by emoji, so if the list held the same emoji twice, the
    // later entry would replace the earlier one.
    reactionMap[r.emoji.toStdString()] = std::move(users);
  }
  Json j = Json::object();
  j["id"] = json::fromQString(id);
  j["chatID"] = json::fromQString(chatID);
  j["senderID"] = json::fromQString(senderID);
  j["senderName"] = json::fromQString(senderName);
  j["receiverID"] = json::fromQString(receiverID);
  j["receiverName"] = json::fromQString(receiverName);
  j["message"] = json::fromQString(message);
  j["image"] = json::fromQString(image);
  j["caption"] = json::fromQString(caption);
  j["money"] = json::fromQString(money);
  j["whoShared"] = json::fromQString(whoShared);
  j["isMoneyShared"] = isMoneyShared;
  j["isGroup"] = isGroup;
  j["isImageShared"] = isImageShared;
  j["isPoll"] = isPoll;
  j["isVoiceNote"] = isVoiceNote;
  j["voiceNoteUrl"] = json::fromQString(voiceNoteUrl);
  j["voiceNoteDuration"] = voiceNoteDuration;
  j["timestamp"] = timestamp;
  j["reactions"] = std::move(reactionMap);
  if (pollModel) j["pollModel"] = pollModel->toJson();
  return j;
}

// An empty argument means "keep", so a poll can be replaced but not removed. Reactions can be
// cleared by passing an empty list, which is not the same as passing none.
ChatMessage ChatMessage::copyWith(std::optional<PollModel> poll, std::optional<Reactions> newReactions) const {
  ChatMessage m = *this;
  if (poll) m.pollModel = std::move(poll);
  if (newReactions) m.reactions = std::move(*newReactions);
  return m;
}

// A message read without a timestamp has 0, which gives the start of 1970 and not an invalid date.
QDateTime ChatMessage::dateTime() const { return QDateTime::fromMSecsSinceEpoch(timestamp); }

// The emoji must match exactly: the same sign with a skin tone or variation selector is another
// reaction.
QStringList ChatMessage::reactedBy(const QString& emoji) const {
  for (const Reaction& r : reactions)
    if (r.emoji == emoji) return r.userIds;
  return {};
}
