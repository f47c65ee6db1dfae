#pragma once
// A scriptable HTTP/1.1 service on 127.0.0.1 (a free port) for client tests. Queue the
// answers in the order the requests will arrive; every request is recorded.
//
//   FakeHttpService fake;
//   fake.enqueue(FakeHttpService::json(401, {{"error", "expired"}}));
//   fake.enqueue(FakeHttpService::json(200, {{"accessToken", "new"}}));
//   fake.enqueue(FakeHttpService::json(200, Json::array(), /*delayMs*/ 50).held());
//   ... point the client at fake.baseUrl() ...
//   QCOMPARE(fake.requests().at(1).path, "/auth/refresh");
//
// An answer can also be held until release(), end the connection in the middle of the
// answer (drop), or end it before any answer (closedUnanswered). Each answer closes its connection ("Connection: close").
#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <deque>

class QTcpSocket;

class FakeHttpService : public QObject {
  Q_OBJECT
 public:
  using Header = QPair<QByteArray, QByteArray>;

  struct Answer {
    int status = 200;
    QByteArray body;
    // Content-Type defaults to application/json unless given here.
    QList<Header> headers;
    int delayMs = 0;
    // Kept until release().
    bool hold = false;
    // The status line and headers go out, then the connection ends before the body
    // (Qt would quietly resend a request whose connection closed before any answer).
    bool drop = false;
    // The status line, headers and body go out, then the connection ends before the last
    // 1024 bytes the length promised.
    bool cut = false;
    // No answer at all: the connection ends once the request has come, as one lost on
    // the way back after the service acted on it.
    bool unanswered = false;

    [[nodiscard]] Answer held() const { Answer a = *this; a.hold = true; return a; }
    [[nodiscard]] Answer dropped() const { Answer a = *this; a.drop = true; return a; }
    [[nodiscard]] Answer cutShort() const { Answer a = *this; a.cut = true; return a; }
    [[nodiscard]] Answer closedUnanswered() const { Answer a = *this; a.unanswered = true; return a; }
    [[nodiscard]] Answer withHeader(const QByteArray& name, const QByteArray& value) const {
      Answer a = *this;
      a.headers.append({name, value});
      return a;
    }
  };

  struct Part {
    QByteArray name;
    QByteArray fileName;
    QByteArray contentType;
    QByteArray data;
  };

  struct Request {
    QByteArray method;
    QByteArray path;   // as sent, still percent-encoded
    QByteArray query;  // as sent, without "?"; empty when none
    QList<Header> headers;
    QByteArray body;

    // Case-insensitive; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    [[nodiscard]] Json json() const { return json::parse(body); }
    // The parts of a multipart/form-data body, in order.
    [[nodiscard]] QList<Part> parts() const;
  };

  explicit FakeHttpService(QObject* parent = nullptr);
  ~FakeHttpService() override;

  [[nodiscard]] QString baseUrl() const;
  [[nodiscard]] quint16 port() const { return m_port; }

  void enqueue(Answer answer) { m_answers.push_back(std::move(answer)); }
  [[nodiscard]] static Answer json(int status, const Json& body, int delayMs = 0);
  [[nodiscard]] static Answer text(int status, const QByteArray& body, int delayMs = 0);

  // Sends the oldest held answer; false when none is held.
  bool release();
  [[nodiscard]] int heldCount() const { return static_cast<int>(m_held.size()); }

  // Stops listening and ends open connections: the next request is refused.
  void closePort();

  [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
  [[nodiscard]] int count(const QByteArray& method, const QByteArray& path) const;

 Q_SIGNALS:
  void requestReceived();

 private:
  struct Held {
    QPointer<QTcpSocket> socket;
    Answer answer;
  };

  void onConnection();
  void onReadable(QTcpSocket* socket);
  void respond(QTcpSocket* socket, const Answer& answer);

  QTcpServer m_server;
  quint16 m_port = 0;
  std::deque<Answer> m_answers;
  std::deque<Held> m_held;
  QList<Request> m_requests;
};

// Lets a test table carry answers.
Q_DECLARE_METATYPE(FakeHttpService::Answer)
