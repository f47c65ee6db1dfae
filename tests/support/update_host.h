#pragma once
// An HTTPS server on 127.0.0.1 (a free port) standing in for the web server that hands
// out the update manifest and installers. Its certificate is made with openssl once per
// test run; a client trusts it through UpdateService::Options::trustedCertificates, never
// by ignoring TLS errors. Every request is recorded with its headers.
//
//   UpdateHost host;
//   host.serveManifest({{"latestBuild", 18}, {"windows", {{"url", host.url("/Varnok.exe")}, ...}}});
//   host.serve("/Varnok.exe", UpdateHost::file(bytes).withoutLength());
//   UpdateService service({.trustedCertificates = {UpdateHost::certificate().toPem()}, ...});
//   ... host.requests().at(0).header("Cookie") ...
//
// Each answer closes its connection. A path that was not served answers 404.
#include "core/utils/json.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QSslServer>
#include <QString>

#include <optional>

class QSslSocket;

class UpdateHost : public QObject {
  Q_OBJECT
 public:
  using Header = QPair<QByteArray, QByteArray>;

  struct Answer {
    int status = 200;
    QByteArray body;
    QList<Header> headers;
    // The body ends by closing the connection, with no Content-Length.
    bool noLength = false;
    // The head never goes out: the connection stays open and silent.
    bool noHead = false;
    // After the head and this many bytes of the body, nothing more (the connection stays open).
    std::optional<qint64> stallAfter;
    // After the head (with the full length) and this many bytes, the connection closes.
    std::optional<qint64> dropAfter;
    // The body goes out in pieces of this size, one per turn of the event loop, so the
    // client sees it arrive in parts; 0 sends it at once.
    qint64 pieceSize = 0;

    [[nodiscard]] Answer withoutLength() const {
      Answer a = *this;
      a.noLength = true;
      return a;
    }
    [[nodiscard]] Answer withoutHead() const {
      Answer a = *this;
      a.noHead = true;
      return a;
    }
    [[nodiscard]] Answer stalledAfter(qint64 bytes) const {
      Answer a = *this;
      a.stallAfter = bytes;
      return a;
    }
    [[nodiscard]] Answer droppedAfter(qint64 bytes) const {
      Answer a = *this;
      a.dropAfter = bytes;
      return a;
    }
    [[nodiscard]] Answer inPieces(qint64 size) const {
      Answer a = *this;
      a.pieceSize = size;
      return a;
    }
    [[nodiscard]] Answer withHeader(const QByteArray& name, const QByteArray& value) const {
      Answer a = *this;
      a.headers.append({name, value});
      return a;
    }
  };

  struct Request {
    QByteArray method;
    QByteArray path;  // without the query
    QList<Header> headers;
    // Case-insensitive; empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
  };

  inline static const QString kManifestPath = QStringLiteral("/download/update.json");

  explicit UpdateHost(QObject* parent = nullptr);
  ~UpdateHost() override;

  // The certificate the host presents (made on first use, valid for 127.0.0.1), and the
  // PEM file that holds it, for a child process.
  [[nodiscard]] static const QSslCertificate& certificate();
  [[nodiscard]] static QString certificatePath();

  [[nodiscard]] quint16 port() const { return m_port; }
  // "https://127.0.0.1:<port>" + path.
  [[nodiscard]] QString url(const QString& path) const;
  [[nodiscard]] QString manifestUrl() const { return url(kManifestPath); }

  [[nodiscard]] static Answer file(const QByteArray& bytes, int status = 200);
  [[nodiscard]] static Answer redirectTo(const QString& address);
  // Answers `path` with `answer` from now on.
  void serve(const QString& path, Answer answer);
  void serveManifest(const Json& manifest, const QString& path = kManifestPath);

  [[nodiscard]] const QList<Request>& requests() const { return m_requests; }
  [[nodiscard]] int count(const QString& path) const;
  // The bytes of every answer's body handed to a connection so far: how far a client
  // let an answer go before it closed the connection.
  [[nodiscard]] qint64 bodyBytesSent() const { return m_bodyBytesSent; }

 Q_SIGNALS:
  void requestReceived();

 private:
  void onConnection();
  void onReadable(QSslSocket* socket);
  void respond(QSslSocket* socket, const Answer& answer);
  void sendPieces(QSslSocket* socket, QByteArray rest, qint64 pieceSize, bool closeAfter);

  QSslServer m_server;
  quint16 m_port = 0;
  QMap<QString, Answer> m_answers;
  QList<Request> m_requests;
  qint64 m_bodyBytesSent = 0;
};
