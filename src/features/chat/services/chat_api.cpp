/*
 * Builds the chat requests, hands them to the shared ApiService and turns its JSON answers into
 * messages. The request methods return the service's task directly and do not look at the status,
 * so the caller must check it before reading the body. The two readers fail differently:
 * readMessages throws on a malformed page, while readSent gives nothing.
 */
#include "features/chat/services/chat_api.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/api_service.h"

QCoro::Task<ApiResponse> ChatApi::fetchMessages(QString groupId, std::optional<qint64> since) const {
  QueryMap query;
  // Tests whether a time was given, not its value, so a since of 0 is still sent. Without one the
  // query holds only the limit and the canonical flag.
  if (since) query.emplace_back(QStringLiteral("since"), QString::number(*since));
  query.emplace_back(QStringLiteral("limit"), QString::number(kPageLimit));
  query.emplace_back(QStringLiteral("canonical"), QStringLiteral("true"));
  return m_api->get(ApiConstants::messages(groupId), std::move(query));
}

namespace {

// Shared by the message posts and the card decisions. The key comes from the caller, because a new
// one made here would differ on each try and a repeat could not be recognised.
HeaderList chatPostKey(const QString& key) { return {{"Idempotency-Key", key.toUtf8()}}; }

}  // namespace

QCoro::Task<ApiResponse> ChatApi::sendText(QString groupId, QString text, std::optional<ReplyTarget> reply,
                                           QString key) const {
  return m_api->post(ApiConstants::messages(groupId), textBody(text, reply), chatPostKey(key));
}

QCoro::Task<ApiResponse> ChatApi::sendImage(QString groupId, QString imageUrl, QString caption, QString key) const {
  return m_api->post(ApiConstants::messages(groupId), imageBody(imageUrl, caption), chatPostKey(key));
}

QCoro::Task<ApiResponse> ChatApi::votePoll(QString groupId, QString messageId, QString optionId) const {
  return m_api->post(ApiConstants::pollVote(groupId, messageId), Json{{"optionId", json::fromQString(optionId)}});
}

// The body asks for a toggle and names no wanted end state, so a second call is a new request, not
// a harmless repeat of the first.
QCoro::Task<ApiResponse> ChatApi::react(QString groupId, QString messageId, QString emoji) const {
  return m_api->put(ApiConstants::messageReact(groupId, messageId),
                    Json{{"emoji", json::fromQString(emoji)}, {"action", "toggle"}});
}

QCoro::Task<ApiResponse> ChatApi::loanAction(QString groupId, QString messageId, QString action, QString key) const {
  return m_api->post(ApiConstants::loanMessageAction(groupId, messageId), Json{{"action", json::fromQString(action)}},
                     chatPostKey(key));
}

// Same body and key header as loanAction; only the path differs, so the caller has to choose the
// right one for the card.
QCoro::Task<ApiResponse> ChatApi::guarantorAction(QString groupId, QString messageId, QString action,
                                                  QString key) const {
  return m_api->post(ApiConstants::guarantorMessageAction(groupId, messageId),
                     Json{{"action", json::fromQString(action)}}, chatPostKey(key));
}

QList<ChatMessage> ChatApi::readMessages(const Json& body) {
  if (!body.is_object()) throw TypeError("the messages answer is not an object");
  QList<ChatMessage> messages;
  const auto list = body.find("messages");
  // A missing or null list counts as an empty page; any other value that is not an array throws.
  if (list == body.end() || list->is_null()) return messages;
  if (!list->is_array()) throw TypeError("messages is not a list");
  messages.reserve(qsizetype(list->size()));
  // An entry that makes fromJson throw ends the whole read, so the caller never gets half a page.
  for (const Json& entry : *list) messages.append(ChatMessage::fromJson(entry));
  return messages;
}

// An unreadable body or one without an id gives nothing instead of an error, so a post that was
// accepted does not turn into a failure because of its answer.
std::optional<ChatMessage> ChatApi::readSent(const ApiResponse& answer) {
  try {
    const Json body = json::parse(answer.body);
    ChatMessage m = ChatMessage::fromJson(body);
    if (m.id.isEmpty()) return std::nullopt;
    return m;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Json ChatApi::textBody(const QString& text, const std::optional<ReplyTarget>& reply) {
  Json body{{"message", json::fromQString(text)}};
  // The three reply fields go together or not at all; a plain text sends only message.
  if (reply) {
    body["replyToMessageId"] = json::fromQString(reply->messageId);
    body["replyToSenderName"] = json::fromQString(reply->senderName);
    body["replyToText"] = json::fromQString(reply->previewText);
  }
  return body;
}

Json ChatApi::imageBody(const QString& imageUrl, const QString& caption) {
  return Json{{"type", "image"},
              {"image", json::fromQString(imageUrl)},
              {"caption", json::fromQString(caption)},
              {"isImageShared", true}};
}
