/*
 * Collects the bytes of each connection until they form one whole request, records it and pairs it
 * with the oldest queued answer. Unfinished input is kept as a property of its socket and parsed
 * again from the start whenever more arrives. The answer then goes out at once, after a timer, or
 * on release(), or the connection just ends. A connection serves one request, and whatever follows
 * on it is read and thrown away.
 */
#include "support/fake_http_service.h"

#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace {

// Set on a socket once its request is complete, so stray bytes are ignored.
constexpr auto kAnsweredProperty = "fakeHttpAnswered";

// While complete is false the request may be half filled and must not be used. Malformed input is
// reported by an exception instead.
struct Parsed {
  bool complete = false;
  FakeHttpService::Request request;
};

// The first match wins. An absent header and one with an empty value both give an empty result;
// hasHeader() tells them apart.
QByteArray headerOf(const QList<FakeHttpService::Header>& headers, const QByteArray& name) {
  for (const auto& [key, value] : headers) {
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  }
  return {};
}

// Decodes a chunked body; nullopt while incomplete.
std::optional<QByteArray> dechunk(const QByteArray& data) {
  QByteArray out;
  qsizetype pos = 0;
  while (true) {
    const qsizetype lineEnd = data.indexOf("\r\n", pos);
    if (lineEnd < 0) return std::nullopt;
    bool ok = false;
    // The size is hexadecimal and may be followed by extensions after a semicolon. For
    // "5\r\nhello\r\n0\r\n", the size is 5 and the data starts at 3, so 3 + 5 + 2 = 10 bytes must
    // be there before "hello" is taken; the next size, 0, ends the body.
    const qsizetype size = data.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
    if (!ok) throw std::runtime_error("bad chunk size");
    pos = lineEnd + 2;
    // Does not wait for what follows the last size line: the socket is marked as answered by then,
    // so later bytes are discarded.
    if (size == 0) return out;
    if (data.size() < pos + size + 2) return std::nullopt;
    out += data.mid(pos, size);
    pos += size + 2;
  }
}

Parsed parse(const QByteArray& buffer) {
  Parsed parsed;
  const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
  if (headerEnd < 0) return parsed;
  // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
  const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
  const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
  if (requestLine.size() < 2) throw std::runtime_error("bad request line");
  FakeHttpService::Request& r = parsed.request;
  r.method = requestLine.at(0);
  const QByteArray target = requestLine.at(1);
  const qsizetype q = target.indexOf('?');
  r.path = q < 0 ? target : target.left(q);
  r.query = q < 0 ? QByteArray() : target.mid(q + 1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  const QByteArray rest = buffer.mid(headerEnd + 4);
  // Chunked encoding takes precedence, and Content-Length is then not looked at.
  if (headerOf(r.headers, "Transfer-Encoding").toLower().contains("chunked")) {
    const auto body = dechunk(rest);
    if (!body) return parsed;
    r.body = *body;
  } else {
    // Without a Content-Length this is 0, so the request is complete as soon as its headers are,
    // with an empty body.
    const qsizetype length = headerOf(r.headers, "Content-Length").toLongLong();
    if (rest.size() < length) return parsed;
    r.body = rest.left(length);
  }
  parsed.complete = true;
  return parsed;
}

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// Reads one parameter of a header value, with its surrounding quotes taken off; also used for the
// boundary in Content-Type. A piece must start with the key, so asking for "name" does not find
// "filename=".
QByteArray dispositionParam(const QByteArray& disposition, const QByteArray& key) {
  for (const QByteArray& piece : disposition.split(';')) {
    const QByteArray p = piece.trimmed();
    if (p.startsWith(key + '=')) {
      QByteArray value = p.mid(key.size() + 1);
      if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) value = value.mid(1, value.size() - 2);
      return value;
    }
  }
  return {};
}

}  // namespace

QByteArray FakeHttpService::Request::header(const QByteArray& name) const { return headerOf(headers, name); }

bool FakeHttpService::Request::hasHeader(const QByteArray& name) const {
  for (const auto& h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// For the boundary "b" and the body "--b\r\nH: v\r\n\r\nhi\r\n--b--", the first chunk runs from 5
// to 15, its blank line is at 4 and its data is "hi". The search goes on at 17, where the closing
// delimiter ends it. A part with no delimiter after it is left out.
QList<FakeHttpService::Part> FakeHttpService::Request::parts() const {
  QList<Part> result;
  const QByteArray contentType = header("Content-Type");
  QByteArray boundary = dispositionParam(contentType, "boundary");
  if (boundary.isEmpty()) return result;
  const QByteArray delimiter = "--" + boundary;
  qsizetype pos = body.indexOf(delimiter);
  while (pos >= 0) {
    pos += delimiter.size();
    if (body.mid(pos, 2) == "--") break;  // closing delimiter
    pos += 2;                              // CRLF after the delimiter
    // The line break before a delimiter belongs to the delimiter, not to the part's data.
    const qsizetype next = body.indexOf("\r\n" + delimiter, pos);
    if (next < 0) break;
    const QByteArray chunk = body.mid(pos, next - pos);
    const qsizetype split = chunk.indexOf("\r\n\r\n");
    Part part;
    QList<Header> partHeaders;
    for (const QByteArray& line : chunk.left(split).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0) partHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray disposition = headerOf(partHeaders, "Content-Disposition");
    part.name = dispositionParam(disposition, "name");
    part.fileName = dispositionParam(disposition, "filename");
    part.contentType = headerOf(partHeaders, "Content-Type");
    part.data = split < 0 ? QByteArray() : chunk.mid(split + 4);
    result.append(part);
    // Lands on the delimiter itself, since the loop steps over it at its top.
    pos = next + 2;
  }
  return result;
}

FakeHttpService::FakeHttpService(QObject* parent) : QObject(parent) {
  if (!m_server.listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("FakeHttpService could not listen: " + m_server.errorString().toStdString());
  }
  // Kept apart because the server reports port 0 once closed, while baseUrl() must still name the
  // port that now refuses.
  m_port = m_server.serverPort();
  connect(&m_server, &QTcpServer::newConnection, this, &FakeHttpService::onConnection);
}

FakeHttpService::~FakeHttpService() { closePort(); }

QString FakeHttpService::baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(m_port); }

FakeHttpService::Answer FakeHttpService::json(int status, const Json& body, int delayMs) {
  Answer answer;
  answer.status = status;
  answer.body = json::dump(body);
  answer.delayMs = delayMs;
  return answer;
}

FakeHttpService::Answer FakeHttpService::text(int status, const QByteArray& body, int delayMs) {
  Answer answer;
  answer.status = status;
  answer.body = body;
  answer.headers = {{"Content-Type", "text/plain"}};
  answer.delayMs = delayMs;
  return answer;
}

int FakeHttpService::count(const QByteArray& method, const QByteArray& path) const {
  int n = 0;
  // The path must match exactly; the query is stored separately and plays no part.
  for (const auto& r : m_requests) n += (r.method == method && r.path == path) ? 1 : 0;
  return n;
}

void FakeHttpService::onConnection() {
  while (QTcpSocket* socket = m_server.nextPendingConnection()) {
    // The service becomes the parent, so that closePort() finds the socket among its children.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void FakeHttpService::onReadable(QTcpSocket* socket) {
  if (socket->property(kAnsweredProperty).toBool()) {
    socket->readAll();
    return;
  }
  QByteArray buffer = socket->property("fakeHttpBuffer").toByteArray() + socket->readAll();
  Parsed parsed;
  try {
    parsed = parse(buffer);
  } catch (const std::exception&) {
    // A malformed request is neither recorded nor uses up a queued answer.
    socket->abort();
    return;
  }
  if (!parsed.complete) {
    socket->setProperty("fakeHttpBuffer", buffer);
    return;
  }
  // Set before the answer is sent, because a held or delayed one leaves the socket open and
  // readable meanwhile.
  socket->setProperty(kAnsweredProperty, true);
  socket->setProperty("fakeHttpBuffer", QVariant());
  m_requests.append(parsed.request);

  Answer answer;
  if (m_answers.empty()) {
    answer = json(404, Json{{"error", "no answer queued"}});
  } else {
    answer = std::move(m_answers.front());
    m_answers.pop_front();
  }
  // The request is recorded and its answer taken by now, so an answer queued by a directly
  // connected slot serves the next request.
  Q_EMIT requestReceived();

  // The order decides between flags: unanswered comes before hold, and a held answer waits for
  // release() whatever its delayMs.
  if (answer.unanswered) {
    socket->disconnectFromHost();
  } else if (answer.hold) {
    m_held.push_back({QPointer<QTcpSocket>(socket), std::move(answer)});
  } else if (answer.delayMs > 0) {
    // The client may hang up before the timer fires; the guarded pointer is then null and nothing
    // is sent.
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(answer.delayMs, this, [this, guarded, answer] {
      if (guarded) respond(guarded, answer);
    });
  } else {
    respond(socket, answer);
  }
}

bool FakeHttpService::release() {
  if (m_held.empty()) return false;
  Held held = std::move(m_held.front());
  m_held.pop_front();
  // If the client has gone, the held answer is used up without being sent, and the result is still
  // true.
  if (held.socket) respond(held.socket, held.answer);
  return true;
}

void FakeHttpService::respond(QTcpSocket* socket, const Answer& answer) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason(answer.status) + "\r\n";
  bool hasContentType = false;
  for (const auto& [name, value] : answer.headers) {
    hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
    out += name + ": " + value + "\r\n";
  }
  if (!hasContentType) out += "Content-Type: application/json\r\n";
  // A dropped or cut answer promises more body than it sends.
  const bool short_ = answer.drop || answer.cut;
  // A cut answer with a 10 byte body announces 1034 bytes and sends 10; a dropped one announces
  // the same and sends none.
  out += "Content-Length: " + QByteArray::number(answer.body.size() + (short_ ? 1024 : 0)) + "\r\n";
  out += "Connection: close\r\n\r\n";
  if (!answer.drop) out += answer.body;
  socket->write(out);
  // Closes only after the bytes written above have gone out; abort() would discard them.
  socket->disconnectFromHost();
}

void FakeHttpService::closePort() {
  m_server.close();
  for (QTcpSocket* socket : findChildren<QTcpSocket*>()) socket->abort();
  // After this release() returns false, as the sockets of the held answers have been aborted.
  m_held.clear();
}
