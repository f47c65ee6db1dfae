#pragma once
// One streamed installer download, for UpdateService: the reply's signals write each
// chunk to a temporary file beside the target, feed the SHA-256 digest and report
// progress; at the end the digest is compared and only a match gives the file the
// installer's name. Any failure (a status, a time-out, a broken transfer, a size past the
// limit, a mismatch) removes the temporary file, so nothing of the transfer stays.
//
//   auto* job = new InstallerDownload(api, reply, asset, folder, 30s, 1 << 30, report);
//   const InstallerDownload::Result r = co_await Completion<InstallerDownload::Result>::wait(job->done);
//   job->deleteLater();
//
// Every handler runs to its end before `done` is completed from it, so whoever awaits may
// let the object go (later) as soon as it resumes, but not delete it at once.
#include "core/models/update_info.h"
#include "core/services/network_api.h"
#include "core/services/update_service.h"
#include "core/utils/completion.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// Small helpers the update requests share.
namespace updatefiles {

[[nodiscard]] bool isSuccess(int status);
// The reply's HTTP status, 0 when it has none.
[[nodiscard]] int statusOf(const net::NetworkApi& api, const QIODevice* reply);
// Qt's error for a transport failure, as one of our failure types (api_errors.h).
[[nodiscard]] std::exception_ptr transportFailure(const net::NetworkApi& api, const QIODevice* reply);
// A file-system failure. Its text names its kind, so friendlyError gives the caller's own
// sentence rather than the system's wording.
[[nodiscard]] std::runtime_error error(const QString& what, const QString& path, const QString& cause);

}  // namespace updatefiles

class InstallerDownload : public QObject {
 public:
  struct Result {
    std::optional<DownloadedUpdate> file;
    std::exception_ptr failure;
  };

  // `timeout` covers the head and then every gap between two chunks.
  InstallerDownload(const net::NetworkApi& api, QIODevice* reply, UpdateAsset asset, QString folder,
                    std::chrono::milliseconds timeout, qint64 maxBytes, std::function<void(double)> report);

  std::shared_ptr<Completion<Result>> done = Completion<Result>::create();

 private:
  void onHead();
  void openTarget();
  void onData();
  void onFinished();
  void onSilence();
  void fail(std::exception_ptr failure);
  void finish(Result result);

  const net::NetworkApi& m_api;
  QPointer<QIODevice> m_reply;
  UpdateAsset m_asset;
  QString m_folder;
  std::chrono::milliseconds m_timeout;
  qint64 m_maxBytes;
  std::function<void(double)> m_report;
  QTimer m_timer;
  QString m_path;
  std::unique_ptr<QSaveFile> m_file;
  QCryptographicHash m_hash{QCryptographicHash::Sha256};
  qint64 m_expected = 0;
  qint64 m_received = 0;
  bool m_headSeen = false;
  bool m_ended = false;
};
