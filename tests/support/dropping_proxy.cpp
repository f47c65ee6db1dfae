/*
 * Relays bytes between each accepted client and that client's own connection to the service,
 * noting request lines as they go by. A matching request line moves the armed loss from the proxy
 * to that one link, and the first bytes that come back on it are withheld and counted. Unless an
 * answer was swallowed, the closing of one side ends the other. A link is deleted after its client
 * has disconnected.
 */
#include "support/dropping_proxy.h"

#include <QPointer>
#include <QTcpSocket>

#include <stdexcept>

// One client connection and its own connection to the service.
struct DroppingProxy::Link : QObject {
  QPointer<QTcpSocket> client;
  QPointer<QTcpSocket> upstream;
  QByteArray waiting;            // from the client, before the service's connection is up
  std::optional<Loss> losing;    // the answer now on its way is lost
};

DroppingProxy::DroppingProxy(quint16 upstreamPort, QObject* parent) : QObject(parent), m_upstreamPort(upstreamPort) {
  if (!m_server.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("DroppingProxy could not listen: " + m_server.errorString().toStdString());
  connect(&m_server, &QTcpServer::newConnection, this, &DroppingProxy::onConnection);
}

DroppingProxy::~DroppingProxy() {
  m_server.close();
  // A socket's disconnected signal only schedules the deletion of its link, so the pointers in
  // this list stay valid while it is walked.
  for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
}

QString DroppingProxy::baseUrl() const {
  return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort());
}

// One loss is armed at a time: a second call before a match replaces the first.
void DroppingProxy::loseNextAnswer(QByteArray requestStart, Loss loss) { m_armed = {std::move(requestStart), loss}; }

int DroppingProxy::requestCount(const QByteArray& requestStart) const {
  int n = 0;
  for (const QByteArray& line : m_requestLines) n += line.startsWith(requestStart) ? 1 : 0;
  return n;
}

void DroppingProxy::onConnection() {
  while (QTcpSocket* client = m_server.nextPendingConnection()) {
    auto* link = new Link;
    link->setParent(this);
    // Taken over from the server, so that deleting the link frees both sockets and the
    // destructor's findChildren reaches them.
    client->setParent(link);
    link->client = client;
    auto* upstream = new QTcpSocket(link);
    link->upstream = upstream;

    connect(client, &QTcpSocket::readyRead, link, [this, link] {
      const QByteArray bytes = link->client->readAll();
      // A request's line comes first in the piece Qt writes its head in.
      if (bytes.startsWith("GET ") || bytes.startsWith("POST ") || bytes.startsWith("PUT ") ||
          bytes.startsWith("DELETE ")) {
        const QByteArray line = bytes.left(bytes.indexOf("\r\n"));
        m_requestLines.append(line);
        // With "POST /groups/" armed, the line "POST /groups/g1/messages HTTP/1.1" matches.
        // Disarming at once lets the next such request keep its answer.
        if (m_armed && line.startsWith(m_armed->first)) {
          link->losing = m_armed->second;
          m_armed.reset();
        }
      }
      if (link->upstream->state() == QAbstractSocket::ConnectedState) {
        link->upstream->write(bytes);
      } else {
        link->waiting += bytes;
      }
    });
    connect(upstream, &QTcpSocket::connected, link, [link] {
      // Goes out before any later piece is written directly, which keeps the request's bytes in
      // order.
      link->upstream->write(link->waiting);
      link->waiting.clear();
    });
    connect(upstream, &QTcpSocket::readyRead, link, [this, link] {
      const QByteArray bytes = link->upstream->readAll();
      if (!link->losing) {
        if (link->client) link->client->write(bytes);
        return;
      }
      // The service has answered: the answer goes no further.
      ++m_lost;
      const Loss loss = *link->losing;
      link->losing.reset();
      if (loss == Loss::Drop) {
        link->client->disconnectFromHost();
        link->upstream->abort();
      } else {
        // This removes the disconnected handler as well, so the service closing its side no longer
        // ends the client's connection, which stays open without an answer.
        link->upstream->disconnect(link);  // whatever else it sends is dropped too
      }
    });
    const auto end = [link] {
      if (link->client) link->client->disconnectFromHost();
      if (link->upstream) link->upstream->disconnectFromHost();
      link->deleteLater();
    };
    connect(client, &QTcpSocket::disconnected, link, end);
    connect(upstream, &QTcpSocket::disconnected, link, [link] {
      if (link->client && link->client->state() == QAbstractSocket::ConnectedState) link->client->disconnectFromHost();
    });
    upstream->connectToHost(QHostAddress::LocalHost, m_upstreamPort);
  }
}
