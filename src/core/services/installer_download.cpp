/*
 * Carries one reply from its head to a finished installer or a single failure, driven by signals
 * and one restarting timer. The head comes first: its status and declared size are judged, and
 * only then is the target opened and are chunks read. The end of the reply drains what is left,
 * checks the digest and commits. Every signal handler returns at once when m_ended is set, and
 * both outcomes pass through finish(), so the result is completed once.
 */
#include "core/services/installer_download.h"

#include "core/services/api_errors.h"
#include "core/services/network_failure.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>

namespace updatefiles {

bool isSuccess(int status) { return status >= 200 && status <= 299; }

int statusOf(const net::NetworkApi& api, const QIODevice* reply) { return api.status(reply); }

std::exception_ptr transportFailure(const net::NetworkApi& api, const QIODevice* reply) {
  try {
    throwNetworkFailure(QNetworkReply::NetworkError(api.error(reply)), reply->errorString());
  } catch (...) {
    return std::current_exception();
  }
}

std::runtime_error error(const QString& what, const QString& path, const QString& cause) {
  return std::runtime_error(("FileSystemException: " + what + " " + path + ": " + cause).toStdString());
}

}  // namespace updatefiles

InstallerDownload::InstallerDownload(const net::NetworkApi& api, QIODevice* reply, UpdateAsset asset, QString folder,
                                     std::chrono::milliseconds timeout, qint64 maxBytes,
                                     std::function<void(double)> report)
    : m_api(api), m_reply(reply), m_asset(std::move(asset)), m_folder(std::move(folder)), m_timeout(timeout),
      m_maxBytes(maxBytes), m_report(std::move(report)) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, &InstallerDownload::onSilence);
  api.onHead(reply, this, [this] { onHead(); });
  connect(reply, &QIODevice::readyRead, this, &InstallerDownload::onData);
  api.onFinished(reply, this, [this] { onFinished(); });
  // The QPointer m_reply is already cleared when destroyed is emitted, so fail() makes no abort()
  // call on a dying reply. After an ended download the call does nothing.
  connect(reply, &QObject::destroyed, this,
          [this] { fail(std::make_exception_ptr(HttpClientError("the download was ended before it finished"))); });
  // Bounded, so a fast server cannot pile the body up in memory ahead of the disk.
  api.setReadBufferSize(reply, qint64(1) << 20);
  m_timer.start(m_timeout);
}

void InstallerDownload::onHead() {
  // Reached from the head signal and again from onData(), which may run first. m_headSeen turns
  // the second call into a no-op, so the target is not opened twice.
  if (m_ended || m_headSeen || !m_reply) return;
  const int status = updatefiles::statusOf(m_api, m_reply);
  if (status == 0) return;
  // A redirect Qt follows by itself (only to HTTPS: the manager refuses less safe ones);
  // one it does not follow ends the reply and is judged there.
  if (status >= 300 && status <= 399) {
    m_timer.start(m_timeout);
    return;
  }
  m_headSeen = true;
  m_timer.start(m_timeout);
  if (!updatefiles::isSuccess(status)) {
    fail(std::make_exception_ptr(
        PlainError(QStringLiteral("Download failed (") + QString::number(status) + QStringLiteral(")."))));
    return;
  }
  const std::optional<qint64> length = m_api.declaredLength(m_reply);
  // A missing or negative length becomes 0, which means unknown: no progress is reported, and the
  // size limit then rests on the running count in onData().
  m_expected = length ? std::max<qint64>(0, *length) : 0;
  if (m_expected > m_maxBytes) {
    fail(std::make_exception_ptr(PlainError(UpdateService::kTooLargeText)));
    return;
  }
  openTarget();
}

void InstallerDownload::openTarget() {
  if (!QDir().mkpath(m_folder)) {
    fail(std::make_exception_ptr(
        updatefiles::error(QStringLiteral("cannot make"), m_folder, QStringLiteral("no access"))));
    return;
  }
  m_path = QFileInfo(QDir(m_folder).filePath(m_asset.fileName())).absoluteFilePath();
  // Written beside the target under another name and renamed over it only once the
  // digest matched; without a commit nothing of this transfer stays behind.
  m_file = std::make_unique<QSaveFile>(m_path);
  m_file->setDirectWriteFallback(false);
  if (!m_file->open(QIODevice::WriteOnly)) {
    fail(std::make_exception_ptr(updatefiles::error(QStringLiteral("cannot write"), m_path, m_file->errorString())));
  }
}

void InstallerDownload::onData() {
  if (m_ended || !m_reply) return;
  if (!m_headSeen) onHead();
  if (m_ended || !m_headSeen) return;
  m_timer.start(m_timeout);
  const QByteArray chunk = m_reply->readAll();
  if (chunk.isEmpty()) return;
  m_received += chunk.size();
  // Counted before the write, so the chunk that crosses the limit never reaches the disk. With a
  // limit of 100 bytes, chunks of 60 and 50 make 110 and the second one fails.
  if (m_received > m_maxBytes) {
    fail(std::make_exception_ptr(PlainError(UpdateService::kTooLargeText)));
    return;
  }
  if (m_file->write(chunk) != chunk.size()) {
    fail(std::make_exception_ptr(updatefiles::error(QStringLiteral("cannot write"), m_path, m_file->errorString())));
    return;
  }
  m_hash.addData(chunk);
  if (m_expected > 0) m_report(double(m_received) / double(m_expected));
}

void InstallerDownload::onFinished() {
  if (m_ended || !m_reply) return;
  const auto error = QNetworkReply::NetworkError(m_api.error(m_reply));
  // A status error falls through on purpose: onData() then runs onHead() if it has not yet judged
  // the head, and the failure names the status rather than Qt's error.
  if (error != QNetworkReply::NoError && !isHttpStatusError(error)) {
    fail(updatefiles::transportFailure(m_api, m_reply));
    return;
  }
  onData();
  if (m_ended) return;
  if (!m_headSeen) {
    // The head was never accepted. A redirect that was not followed ends here, so a 302 gives
    // "Download failed (302)."; status 0 means no answer came.
    const int status = updatefiles::statusOf(m_api, m_reply);
    fail(status > 0 ? std::make_exception_ptr(PlainError(QStringLiteral("Download failed (") + QString::number(status) +
                                                         QStringLiteral(").")))
                    : std::make_exception_ptr(HttpClientError("the download ended without an answer")));
    return;
  }
  const QString digest = QString::fromLatin1(m_hash.result().toHex());
  // toHex() gives lowercase digits, so the expected digest is lowered too. An asset without a
  // digest compares as an empty string and fails verification.
  if (digest != m_asset.sha256().value_or(QString()).toLower()) {
    fail(std::make_exception_ptr(PlainError(UpdateService::kVerificationFailedText)));
    return;
  }
  if (!m_file->commit()) {
    // The text is copied before reset() destroys the file object. With m_file null, fail() has
    // nothing left to cancel.
    const QString cause = m_file->errorString();
    m_file.reset();
    fail(std::make_exception_ptr(updatefiles::error(QStringLiteral("cannot write"), m_path, cause)));
    return;
  }
  m_file.reset();
  finish(Result{DownloadedUpdate{m_path, digest}, nullptr});
}

void InstallerDownload::onSilence() {
  if (m_ended) return;
  const std::string limit = std::to_string(m_timeout.count()) + " ms";
  fail(std::make_exception_ptr(
      TimeoutError(m_headSeen ? "the download stalled: no data within " + limit : "no response head within " + limit)));
}

void InstallerDownload::fail(std::exception_ptr failure) {
  if (m_ended) return;
  if (m_file) {
    m_file->cancelWriting();
    m_file.reset();  // removes the temporary file
  }
  m_ended = true;  // before abort(), whose finished() comes back here
  // A reply that already carries an error (a 404) must not be given a second one.
  if (m_reply && !m_api.isFinished(m_reply) && m_api.error(m_reply) == QNetworkReply::NoError) m_api.abort(m_reply);
  finish(Result{std::nullopt, failure});
}

void InstallerDownload::finish(Result result) {
  m_ended = true;
  m_timer.stop();
  done->complete(std::move(result));
}
