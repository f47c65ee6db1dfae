#pragma once
// A loopback proxy in front of a real service that can lose one answer on the way back.
// The request reaches the service, which acts on it and answers; the proxy then ends
// the client's connection without passing the answer on (Drop), as a connection lost
// on the way back would, or keeps the answer from it for good (Swallow), as a network
// too slow for the client's time limit would. Everything else passes through.
//
//   DroppingProxy proxy(service.port());
//   proxy.loseNextAnswer("POST /groups/", DroppingProxy::Loss::Drop);
//   testenv::pointEnvironmentAt(proxy.baseUrl(), service.apiKey());
//   ... the client posts; QTRY_COMPARE(proxy.lostCount(), 1) ...
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <optional>

class QTcpSocket;

class DroppingProxy : public QObject {
  Q_OBJECT
 public:
  enum class Loss { Drop, Swallow };

  explicit DroppingProxy(quint16 upstreamPort, QObject* parent = nullptr);
  ~DroppingProxy() override;

  [[nodiscard]] QString baseUrl() const;  // "http://127.0.0.1:<port>"

  // The answer to the next request whose request line starts with `requestStart`
  // ("POST /groups/g1/messages") is lost; later ones pass.
  void loseNextAnswer(QByteArray requestStart, Loss loss);
  // Answers lost so far.
  [[nodiscard]] int lostCount() const { return m_lost; }
  // Requests that passed through with a request line starting with `requestStart`.
  [[nodiscard]] int requestCount(const QByteArray& requestStart) const;

 private:
  struct Link;
  void onConnection();

  QTcpServer m_server;
  quint16 m_upstreamPort;
  std::optional<std::pair<QByteArray, Loss>> m_armed;
  QList<QByteArray> m_requestLines;
  int m_lost = 0;
};
