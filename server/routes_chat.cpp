// A conversation's messages, sending, poll votes and reactions, the decisions on loan
// approval requests and guarantor invitations, and the group's money accounts. Every route is for the group's members
// only; the service, not the sender, says who sent a message, when, and what a reply quotes.
#include "chat_records.h"
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "idempotency.h"
#include "routes.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace service {

namespace {

constexpr int kMaxPage = 200;

// The chat's refusals say the sentence under both keys its readers look in.
Handler withMessageKey(Handler handler) {
  return [handler = std::move(handler)](Call& call) -> Response {
    try {
      return handler(call);
    } catch (const HttpError& refusal) {
      return jsonResponse(refusal.status(), Json{{"error", refusal.message().toStdString()},
                                                 {"message", refusal.message().toStdString()}});
    }
  };
}

qint64 wholeNumber(const QString& value, const char* what, qint64 low, qint64 high) {
  bool ok = false;
  const qint64 n = value.toLongLong(&ok);
  if (!ok || n < low || n > high)
    throw HttpError(
        400, QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(QLatin1String(what)).arg(low).arg(high));
  return n;
}

// The message of the path, which must be in the caller's group: another group's id is
// answered as no such message, so ids of other conversations cannot be probed.
QString messageInGroup(Call& call, const groups::Membership& member) {
  const QString messageId = call.arg(1);
  const auto group = chat::groupOf(*call.context().db, messageId);
  if (!group || *group != member.groupId) throw HttpError(404, QStringLiteral("No such message in this conversation"));
  return messageId;
}

Response listMessages(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  const QUrlQuery query = call.request().query();
  int limit = kMaxPage;
  if (query.hasQueryItem(QStringLiteral("limit")))
    limit = int(wholeNumber(query.queryItemValue(QStringLiteral("limit")), "limit", 1, kMaxPage));
  std::optional<qint64> since;
  if (query.hasQueryItem(QStringLiteral("since")))
    since = wholeNumber(query.queryItemValue(QStringLiteral("since")), "since", 0, std::numeric_limits<qint64>::max());
  Database& db = *call.context().db;
  return jsonResponse(
      200, Json{{"messages", chat::listMessages(db, call.context().publicBaseUrl, member.groupId, limit, since)}});
}

// The stored picture an address names: one this service gave out for a chat upload to
// this group. Anything else (another host, another group's picture, a product photo)
// is refused, so a message can only show what its group's members uploaded.
QString chatPhotoOf(Call& call, const QString& groupId, const QString& address) {
  static const QRegularExpression photo(QStringLiteral(R"(^/photos/([0-9a-f]{32}\.(png|jpg|gif|webp))$)"));
  const QString base = call.context().publicBaseUrl;
  const auto match = address.startsWith(base) ? photo.match(address.mid(base.size())) : QRegularExpressionMatch();
  if (!match.hasMatch()) throw HttpError(400, QStringLiteral("The picture must be one uploaded to this chat"));
  const QString name = match.captured(1);
  const bool ours = call.context()
                        .db
                        ->scalar(QStringLiteral("SELECT 1 FROM photos WHERE name = ? AND upload_type = 'chat' "
                                                "AND associated_id = ?"),
                                 {name, groupId})
                        .isValid();
  if (!ours) throw HttpError(400, QStringLiteral("The picture must be one uploaded to this chat"));
  return name;
}

Response sendMessage(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  const Json body = call.jsonObject();
  Database& db = *call.context().db;
  chat::NewMessage message{member.groupId, member.userId, Json::object(), std::nullopt, std::nullopt, std::nullopt};
  message.fields["senderName"] = chat::senderName(db, member.userId).toStdString();
  message.fields["isGroup"] =
      db.scalar(QStringLiteral("SELECT is_group FROM business_groups WHERE id = ?"), {member.groupId}).toBool();

  const bool image = body.value("type", Json()) == "image" || body.value("isImageShared", Json()) == true;
  if (image) {
    const QString address = requiredText(body, "image", limits::kUrl);
    const QString caption = optionalText(body, "caption", limits::kText).value_or(QString()).trimmed();
    message.photo = chatPhotoOf(call, member.groupId, address);
    message.fields["isImageShared"] = true;
    message.fields["caption"] = caption.toStdString();
  } else {
    const QString text = requiredText(body, "message", limits::kText).trimmed();
    if (text.isEmpty()) throw HttpError(400, QStringLiteral("A message needs some text"));
    message.fields["message"] = text.toStdString();
    if (const auto replyTo = optionalText(body, "replyToMessageId", limits::kId); replyTo && !replyTo->isEmpty()) {
      const auto group = chat::groupOf(db, *replyTo);
      if (!group || *group != member.groupId)
        throw HttpError(400, QStringLiteral("The message replied to is not in this conversation"));
      // The quote is the stored message's, whatever the sender wrote in its place.
      const Json target = chat::messageObject(db, call.context().publicBaseUrl, *replyTo);
      message.fields["replyToMessageId"] = replyTo->toStdString();
      message.fields["replyToSenderName"] = target.value("senderName", "");
      message.fields["replyToText"] = chat::previewOf(target).toStdString();
    }
  }
  // A post sent again with its Idempotency-Key (its answer was lost) gets the stored
  // message back, not a second copy.
  return idempotency::once(call, member.groupId, [&] {
    const QString id = chat::store(db, message);
    return idempotency::Answer{201, chat::messageObject(db, call.context().publicBaseUrl, id)};
  });
}

Response votePoll(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  const QString messageId = messageInGroup(call, member);
  const QString optionId = requiredText(call.jsonObject(), "optionId", limits::kId);
  Database& db = *call.context().db;
  const auto options = chat::pollOptionCount(db, messageId);
  if (!options) throw HttpError(400, QStringLiteral("This message is not a poll"));
  bool ok = false;
  const int index = optionId.toInt(&ok);
  if (!ok || index < 0 || index >= *options || QString::number(index) != optionId)
    throw HttpError(400, QStringLiteral("No such option in this poll"));
  chat::vote(db, messageId, member.userId, optionId);
  return jsonResponse(200, chat::messageObject(db, call.context().publicBaseUrl, messageId));
}

Response react(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  const QString messageId = messageInGroup(call, member);
  const Json body = call.jsonObject();
  const QString emoji = requiredText(body, "emoji", limits::kId);
  if (!chat::reactionEmoji().contains(emoji)) throw HttpError(400, QStringLiteral("Unknown reaction"));
  if (optionalText(body, "action", limits::kId).value_or(QStringLiteral("toggle")) != QLatin1String("toggle"))
    throw HttpError(400, QStringLiteral("The only reaction action is \"toggle\""));
  Database& db = *call.context().db;
  chat::toggleReaction(db, messageId, emoji, member.userId);
  return jsonResponse(200, chat::messageObject(db, call.context().publicBaseUrl, messageId));
}

// The two decisions a card can wait for: who takes each, and what each action records.
struct Decision {
  enum class Taker { Admin, Guarantor };
  Taker taker;
  QHash<QString, QString> outcomes;  // action -> the outcome recorded
};

const Decision kLoanDecision{
    Decision::Taker::Admin,
    {{QStringLiteral("approve"), QStringLiteral("approved")}, {QStringLiteral("reject"), QStringLiteral("rejected")}}};
const Decision kGuarantorDecision{
    Decision::Taker::Guarantor,
    {{QStringLiteral("accept"), QStringLiteral("accepted")}, {QStringLiteral("decline"), QStringLiteral("declined")}}};

bool flagged(const Json& fields, const char* flag) {
  const auto it = fields.find(flag);
  return it != fields.end() && it->is_boolean() && it->get<bool>();
}

QString textField(const Json& fields, const char* key) {
  const auto it = fields.find(key);
  return it != fields.end() && it->is_string() ? qtext(*it) : QString();
}

// A loan approval request is the group admin's to decide, a guarantor invitation the
// requested guarantor's; a message that is both is decided as a loan approval request.
// A card is decided once: a second decision is refused with 409, whoever sends it.
Response decide(Call& call, const Decision& decision) {
  const auto member = groups::requireMember(call, call.arg(0));
  const QString messageId = messageInGroup(call, member);
  Database& db = *call.context().db;
  const Json fields = chat::fieldsOf(db, messageId).value_or(Json::object());
  const bool loan = flagged(fields, "isLoanApprovalRequest");
  if (decision.taker == Decision::Taker::Admin) {
    if (!loan) throw HttpError(400, QStringLiteral("This message is not a loan approval request"));
    if (!member.isAdmin) throw HttpError(403, QStringLiteral("Only the group's admin can decide a loan request"));
  } else {
    if (!flagged(fields, "isGuarantorInvitation") || loan)
      throw HttpError(400, QStringLiteral("This message is not a guarantor invitation"));
    const QString guarantor = textField(fields, "requestedGuarantorId");
    if (guarantor.isEmpty() || guarantor != member.userId)
      throw HttpError(403, QStringLiteral("Only the invited guarantor can answer this invitation"));
  }
  const QString action = requiredText(call.jsonObject(), "action", limits::kId);
  const auto outcome = decision.outcomes.constFind(action);
  if (outcome == decision.outcomes.constEnd()) {
    QStringList actions = decision.outcomes.keys();
    actions.sort();
    throw HttpError(400, QStringLiteral("\"action\" must be \"%1\"").arg(actions.join(QStringLiteral("\" or \""))));
  }
  // The repeat of a decision under its Idempotency-Key gets the first answer, not 409.
  return idempotency::once(call, member.groupId, [&] {
    if (!textField(fields, "actionStatus").isEmpty())
      throw HttpError(409, QStringLiteral("This request has already been decided"));
    chat::recordOutcome(db, messageId, *outcome);
    return idempotency::Answer{200, chat::messageObject(db, call.context().publicBaseUrl, messageId)};
  });
}

Response listAccounts(Call& call) {
  const auto member = groups::requireMember(call, call.arg(0));
  return jsonResponse(200, Json{{"accounts", chat::accountsOf(*call.context().db, member.groupId)}});
}

// A media player seeks, and resumes after a pause, with a ranged request: one range of
// bytes ("bytes=8-", "bytes=0-99", the last 500 as "bytes=-500") is answered with 206 and
// that part; a range that starts past the end with 416; anything else (several ranges, a
// malformed or backward range) with the whole file, as a server may always answer.
Response mediaAnswer(const QByteArray& range, const QByteArray& contentType, const QByteArray& bytes) {
  static const QRegularExpression single(QStringLiteral(R"(^bytes=(\d{0,18})-(\d{0,18})$)"));
  const QRegularExpressionMatch match = single.match(QString::fromLatin1(range.trimmed()));
  const qint64 size = bytes.size();
  const QString from = match.captured(1);
  const QString to = match.captured(2);
  const bool backwards = !from.isEmpty() && !to.isEmpty() && to.toLongLong() < from.toLongLong();
  if (!match.hasMatch() || (from.isEmpty() && to.isEmpty()) || backwards) {
    Response whole(contentType, bytes);
    whole.addHeader(QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes"));
    return whole;
  }
  qint64 first = 0;
  qint64 last = size - 1;
  if (from.isEmpty()) {
    const qint64 count = to.toLongLong();  // the last `count` bytes; none is unsatisfiable
    first = count == 0 ? size : size - std::min(count, size);
  } else {
    first = from.toLongLong();
    if (!to.isEmpty()) last = std::min(to.toLongLong(), size - 1);
  }
  if (first >= size || first > last) {
    Response refused(QByteArrayLiteral("text/plain"), QByteArray(), 416);
    refused.addHeader(QByteArrayLiteral("Content-Range"), "bytes */" + QByteArray::number(size));
    return refused;
  }
  Response part(contentType, bytes.mid(first, last - first + 1), 206);
  part.addHeader(QByteArrayLiteral("Accept-Ranges"), QByteArrayLiteral("bytes"));
  part.addHeader(QByteArrayLiteral("Content-Range"), "bytes " + QByteArray::number(first) + '-' +
                                                         QByteArray::number(last) + '/' + QByteArray::number(size));
  return part;
}

// Voice notes are played by media players that send no service key; as with pictures,
// the 128-bit random name is what grants access.
Response serveMedia(Call& call) {
  static const QRegularExpression generated(QStringLiteral(R"(^[0-9a-f]{32}\.wav$)"));
  const QString name = call.arg(0);
  if (!generated.match(name).hasMatch()) throw HttpError(404, QStringLiteral("No such file"));
  const QVariant contentType =
      call.context().db->scalar(QStringLiteral("SELECT content_type FROM chat_media WHERE name = ?"), {name});
  if (!contentType.isValid()) throw HttpError(404, QStringLiteral("No such file"));
  QFile file(QDir(call.context().dataDir).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) throw HttpError(404, QStringLiteral("No such file"));
  Response response = mediaAnswer(call.request().value("Range"), contentType.toByteArray(), file.readAll());
  response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
  return response;
}

}  // namespace

void addChatRoutes(Router& router) {
  router.add(Method::Get, QStringLiteral("/groups/<arg>/messages"), Access::Bearer, withMessageKey(listMessages));
  router.add(Method::Post, QStringLiteral("/groups/<arg>/messages"), Access::Bearer, withMessageKey(sendMessage));
  router.add(Method::Post, QStringLiteral("/groups/<arg>/messages/<arg>/poll/vote"), Access::Bearer,
             withMessageKey(votePoll));
  router.add(Method::Put, QStringLiteral("/groups/<arg>/messages/<arg>/react"), Access::Bearer, withMessageKey(react));
  router.add(Method::Post, QStringLiteral("/groups/<arg>/messages/<arg>/loan-action"), Access::Bearer,
             withMessageKey([](Call& call) { return decide(call, kLoanDecision); }));
  router.add(Method::Post, QStringLiteral("/groups/<arg>/messages/<arg>/guarantor-action"), Access::Bearer,
             withMessageKey([](Call& call) { return decide(call, kGuarantorDecision); }));
  router.add(Method::Get, QStringLiteral("/groups/<arg>/accounts"), Access::Bearer, withMessageKey(listAccounts));
  router.add(Method::Get, QStringLiteral("/media/<arg>"), Access::Open, serveMedia);
}

}  // namespace service
