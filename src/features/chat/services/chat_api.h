#pragma once
// The chat area of the service: a conversation's messages (the newest page, or those
// newer than a time), sending a text or a picture, a poll vote, a reaction, and the
// decisions on a loan approval request or a guarantor invitation.
//
// The requests return the answer as sent (the notifiers examine the status, as each of
// their steps says what a status means) and throw only for a failure on the way; the
// readers are pure functions. The request coroutines use the object only before their
// first wait.
#include "core/utils/json.h"
#include "data/models/chat_message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;
struct ApiResponse;

// What a text message says it replies to.
struct ReplyTarget {
  QString messageId;
  QString senderName;
  QString previewText;
};

class ChatApi {
 public:
  // Every page is at most this many messages.
  static constexpr int kPageLimit = 200;

  explicit ChatApi(ApiService* api) : m_api(api) {}

  // GET the messages with limit and canonical, and "since" when given.
  [[nodiscard]] QCoro::Task<ApiResponse> fetchMessages(QString groupId, std::optional<qint64> since) const;
  // POST a text (with its reply target) or a picture's address and caption; 201 means
  // the service stored it and answers with the stored message. `key` goes as the
  // Idempotency-Key: a post sent again with it gets the first answer and stores nothing.
  [[nodiscard]] QCoro::Task<ApiResponse> sendText(QString groupId, QString text, std::optional<ReplyTarget> reply,
                                                  QString key) const;
  [[nodiscard]] QCoro::Task<ApiResponse> sendImage(QString groupId, QString imageUrl, QString caption,
                                                   QString key) const;
  [[nodiscard]] QCoro::Task<ApiResponse> votePoll(QString groupId, QString messageId, QString optionId) const;
  [[nodiscard]] QCoro::Task<ApiResponse> react(QString groupId, QString messageId, QString emoji) const;
  // POST {"action": action} for the message's decision: the group admin's "approve" or
  // "reject" of a loan approval request, the guarantor's "accept" or "decline" of an
  // invitation. Any 2xx means the service recorded it. `key` as for a send.
  [[nodiscard]] QCoro::Task<ApiResponse> loanAction(QString groupId, QString messageId, QString action,
                                                    QString key) const;
  [[nodiscard]] QCoro::Task<ApiResponse> guarantorAction(QString groupId, QString messageId, QString action,
                                                         QString key) const;

  // The messages under "messages" (absent or null: none), in the service's order.
  // Throws TypeError when the body is no object, "messages" is no list, an element is
  // no object, or a message does not decode.
  [[nodiscard]] static QList<ChatMessage> readMessages(const Json& body);
  // The stored message of a send's answer, when the body is one.
  [[nodiscard]] static std::optional<ChatMessage> readSent(const ApiResponse& answer);

  [[nodiscard]] static Json textBody(const QString& text, const std::optional<ReplyTarget>& reply);
  [[nodiscard]] static Json imageBody(const QString& imageUrl, const QString& caption);

 private:
  ApiService* m_api;  // Not owned.
};
