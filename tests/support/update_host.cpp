/*
 * Plays an HTTPS download server inside the test process, on a loopback port, with a certificate
 * made at first use. A new connection is collected until its request head is complete, the request
 * is recorded, and the answer registered for its path is sent, or a 404 when there is none. An
 * answer can also misbehave on purpose: stay silent, leave out the length, stall, break off or
 * trickle out in pieces. Everything runs from the event loop, so a test must keep that turning
 * while it waits.
 */
#include "support/update_host.h"

#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>

namespace {

// State of a connection is kept on its socket as dynamic properties: the bytes of an unfinished
// head, and whether its one request has been taken.
constexpr auto kBufferProperty = "updateHostBuffer";
constexpr auto kAnsweredProperty = "updateHostAnswered";

struct Identity {
  QTemporaryDir dir;
  QString certificatePath;
  QSslCertificate certificate;
  QSslKey key;
};

// One key and self-signed certificate per test process, made by openssl, so nothing
// secret is ever stored with the tests.
const Identity& identity() {
  // Made on the first call and shared by each later one. If the making throws, the static stays
  // unset and the next call tries again.
  static const Identity* made = [] {
    auto* id = new Identity;
    if (!id->dir.isValid()) throw std::runtime_error("UpdateHost: no folder for the certificate");
    id->certificatePath = id->dir.filePath(QStringLiteral("host.pem"));
    const QString keyPath = id->dir.filePath(QStringLiteral("host.key"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The address stands in subjectAltName because clients check an IP host against that entry.
    // -nodes leaves the key without a passphrase, so it can be read below unattended.
    openssl.start(
        QStringLiteral("openssl"),
        {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
         QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
         QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"), keyPath,
         QStringLiteral("-out"), id->certificatePath});
    // waitForFinished() also returns false when openssl could not be started, in which case
    // errorString() tells why and the output is empty.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
      throw std::runtime_error("UpdateHost: openssl could not make a certificate: " + openssl.readAll().toStdString() +
                               openssl.errorString().toStdString());
    }
    QFile cert(id->certificatePath);
    QFile key(keyPath);
    if (!cert.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
      throw std::runtime_error("UpdateHost: the certificate files cannot be read");
    id->certificate = QSslCertificate(cert.readAll(), QSsl::Pem);
    id->key = QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem);
    if (id->certificate.isNull() || id->key.isNull()) throw std::runtime_error("UpdateHost: unreadable certificate");
    return id;
  }();
  return *made;
}

// The first header of that name wins, in any letter case. An absent header and an empty one both
// give an empty result; hasHeader() tells them apart.
QByteArray headerOf(const QList<UpdateHost::Header>& headers, const QByteArray& name) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

}  // namespace

QByteArray UpdateHost::Request::header(const QByteArray& name) const { return headerOf(headers, name); }

bool UpdateHost::Request::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

const QSslCertificate& UpdateHost::certificate() { return identity().certificate; }
QString UpdateHost::certificatePath() { return identity().certificatePath; }

UpdateHost::UpdateHost(QObject* parent) : QObject(parent) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(identity().certificate);
  tls.setPrivateKey(identity().key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // the server asks no certificate of its clients
  m_server.setSslConfiguration(tls);
  // Port 0 lets the system pick a free port, so several hosts can run at once.
  if (!m_server.listen(QHostAddress::LocalHost, 0))
    throw std::runtime_error("UpdateHost could not listen: " + m_server.errorString().toStdString());
  m_port = m_server.serverPort();
  connect(&m_server, &QSslServer::pendingConnectionAvailable, this, &UpdateHost::onConnection);
}

// Closing the server stops new connections; the open ones are children of this object since
// onConnection() and are cut off without waiting for unsent data.
UpdateHost::~UpdateHost() {
  m_server.close();
  for (auto* socket : findChildren<QSslSocket*>()) socket->abort();
}

QString UpdateHost::url(const QString& path) const {
  return QStringLiteral("https://127.0.0.1:") + QString::number(m_port) + path;
}

UpdateHost::Answer UpdateHost::file(const QByteArray& bytes, int status) {
  Answer answer;
  answer.status = status;
  answer.body = bytes;
  answer.headers = {{"Content-Type", "application/octet-stream"}};
  return answer;
}

UpdateHost::Answer UpdateHost::redirectTo(const QString& address) {
  Answer answer;
  answer.status = 302;
  answer.headers = {{"Location", address.toUtf8()}};
  return answer;
}

// A path holds one answer, and a later call replaces it for the requests that follow.
void UpdateHost::serve(const QString& path, Answer answer) { m_answers.insert(path, std::move(answer)); }

void UpdateHost::serveManifest(const Json& manifest, const QString& path) {
  Answer answer;
  answer.body = json::dump(manifest);
  answer.headers = {{"Content-Type", "application/json"}};
  serve(path, answer);
}

// Recorded paths carry no query, so a request for "/a?x=1" counts under "/a".
int UpdateHost::count(const QString& path) const {
  int n = 0;
  for (const auto& r : m_requests) n += r.path == path.toUtf8() ? 1 : 0;
  return n;
}

void UpdateHost::onConnection() {
  // One signal may stand for several waiting connections, so the queue is emptied each time.
  while (auto* socket = qobject_cast<QSslSocket*>(m_server.nextPendingConnection())) {
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came in before readyRead was connected would not be announced again, so they are
    // read now.
    if (socket->bytesAvailable() > 0) onReadable(socket);
  }
}

void UpdateHost::onReadable(QSslSocket* socket) {
  // A connection gets one answer, so whatever the client sends after its first head is read and
  // dropped.
  if (socket->property(kAnsweredProperty).toBool()) {
    socket->readAll();
    return;
  }
  // A head can arrive split: "GET /fi" is stored on the socket and joined with the next read until
  // the blank line shows up.
  const QByteArray buffer = socket->property(kBufferProperty).toByteArray() + socket->readAll();
  const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
  if (headEnd < 0) {
    socket->setProperty(kBufferProperty, buffer);
    return;
  }
  socket->setProperty(kAnsweredProperty, true);
  const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  if (requestLine.size() < 2) {
    socket->abort();
    return;
  }
  Request request;
  request.method = requestLine.at(0);
  request.path = requestLine.at(1).split('?').first();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  m_requests.append(request);
  const QString path = QString::fromUtf8(request.path);
  Answer notFound;
  notFound.status = 404;
  notFound.body = "not served";
  respond(socket, m_answers.value(path, notFound));
  Q_EMIT requestReceived();
}

void UpdateHost::respond(QSslSocket* socket, const Answer& answer) {
  // Nothing is written and the connection stays open, so the client is left waiting for a reply.
  if (answer.noHead) return;
  QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
  // The length is that of the full body even when less is sent. With 100 bytes and dropAfter 40,
  // the client is promised 100, receives 40 and sees the connection close.
  if (!answer.noLength) head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
  head += "Connection: close\r\n\r\n";
  socket->write(head);

  QByteArray body = answer.body;
  bool close = true;
  // A stall takes precedence over a drop. It sends its part and keeps the connection open, so the
  // client must time out or give up by itself.
  if (answer.stallAfter) {
    body = body.left(*answer.stallAfter);
    close = false;
  } else if (answer.dropAfter) {
    body = body.left(*answer.dropAfter);
  }
  sendPieces(socket, body, answer.pieceSize, close);
}

// Sends one piece and schedules the rest: 10 bytes with a pieceSize of 4 go out as 4, 4 and 2,
// about a millisecond apart. A pieceSize of zero or less sends everything at once, and an empty
// body goes straight to the closing step.
void UpdateHost::sendPieces(QSslSocket* socket, QByteArray rest, qint64 pieceSize, bool closeAfter) {
  const qint64 now = pieceSize > 0 ? std::min<qint64>(pieceSize, rest.size()) : rest.size();
  socket->write(rest.left(now));
  // Counts body bytes handed to the socket, without the head; the client may not have received
  // them yet.
  m_bodyBytesSent += now;
  rest.remove(0, now);
  if (!rest.isEmpty()) {
    // The client may disconnect between pieces, which deletes the socket; the guarded pointer then
    // ends the sending.
    QPointer<QSslSocket> guarded(socket);
    QTimer::singleShot(1, this, [this, guarded, rest, pieceSize, closeAfter] {
      if (guarded) sendPieces(guarded, rest, pieceSize, closeAfter);
    });
    return;
  }
  // Closes once everything written has gone out.
  if (closeAfter) socket->disconnectFromHost();
}
