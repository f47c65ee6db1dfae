/*
 * Checks whether a newer build is offered, downloads its package and hands the verified file to
 * the installer before ending the application. A check fetches the manifest under a size and a
 * time limit, then compares build numbers. Downloads run one at a time through m_running: callers
 * wanting the same package wait on its shared record and get the same outcome, while others wait
 * their turn. Opening a download hashes the file again first. The service may be destroyed during
 * a wait, so QPointer guards come before later uses of its members.
 */
#include "core/services/update_service.h"

#include "core/constants/api_constants.h"
#include "core/services/api_errors.h"
#include "core/services/installer_download.h"
#include "core/services/network_failure.h"
#include "core/services/network_module.h"
#include "core/utils/async.h"
#include "core/utils/completion.h"
#include "platform/installer_launcher.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// Deletion is left to the event loop, because the owning coroutine may end while the object is
// still inside one of its own signals.
struct DeleteLater {
  void operator()(QObject* o) const {
    if (o) o->deleteLater();
  }
};

void requireHttps(const QUrl& address, const char* what) {
  if (!address.isValid() || address.host().isEmpty())
    throw FormatError(std::string("malformed ") + what + " address: " + address.toString().toStdString());
  if (address.scheme() != QLatin1String("https"))
    throw HttpClientError(std::string(what) + " address is not HTTPS: " + address.toString().toStdString());
}

// SHA-256 of a file as 64 lower-case hexadecimal digits, or the reason it cannot be read.
// Runs on a worker thread, so it reports rather than throws.
struct FileDigest {
  QString digest;
  // Empty when the digest is good; otherwise the digest is empty and must not be compared.
  QString failure;
};
FileDigest sha256OfFile(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  // Hashing from the device reads the file in blocks, so a large installer is not held in memory
  // whole.
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {QString(), file.errorString()};
  return {QString::fromLatin1(hash.result().toHex()), QString()};
}

// After Gone the reply must not be touched. After TimedOut it still exists and keeps running until
// the caller aborts it.
enum class Ending { Finished, TimedOut, Gone };

// Waits for `reply` to finish within `limit`.
QCoro::Task<Ending> finishWithin(const net::NetworkApi& api, QIODevice* reply, std::chrono::milliseconds limit) {
  auto ended = Completion<Ending>::create();
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, reply, [ended] { ended->complete(Ending::TimedOut); });
  api.onFinished(reply, reply, [ended] { ended->complete(Ending::Finished); });
  // The timer is the context, so this connection goes with the coroutine's frame, and a reply
  // deleted normally afterwards no longer reports Gone.
  QObject::connect(reply, &QObject::destroyed, &timer, [ended] { ended->complete(Ending::Gone); });
  timer.start(limit);
  co_return co_await Completion<Ending>::wait(ended);
}

}  // namespace

// ---- one download and the callers waiting on it ----

struct UpdateService::Running {
  // One of the two is set once the download has ended: the file on success, the exception
  // otherwise.
  struct Outcome {
    std::optional<DownloadedUpdate> file;
    std::exception_ptr failure;
  };

  QString key;
  std::vector<Progress> listeners;
  // Completed once, by the caller that started the download; joined callers hold the record
  // themselves, so it outlives m_running being reset.
  std::shared_ptr<Completion<Outcome>> done = Completion<Outcome>::create();

  void report(double fraction) const {
    const auto copy = listeners;  // a listener may join another caller meanwhile
    for (const Progress& listener : copy) {
      if (!listener) continue;
      try {
        listener(fraction);
      } catch (...) {
        // A caller's display problem is not the download's.
      }
    }
  }
};

// ---- the service ----

const state::Provider<UpdateService*> updateServiceProvider{"updateService",
                                                            [](state::Ref&) { return &UpdateService::instance(); }};

UpdateService::UpdateService(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
  // Filled in here so that openDownloadedUpdate can call the launcher without a check of its own.
  if (!m_options.launcher) m_options.launcher = makePlatformInstallerLauncher();
}

UpdateService::UpdateService(QObject* parent) : UpdateService(Options{}, parent) {}

UpdateService::~UpdateService() = default;

UpdateService& UpdateService::instance() {
  // Never destroyed: a download may still end while the process winds down. Made at the
  // first check, after start-up has loaded the environment file.
  static auto* service = [] {
    Options options;
    if (const QString file = ApiConstants::updateCaCertificatesFile(); !file.isEmpty()) {
      // Read as PEM by the network module; a file that cannot be read trusts nothing more.
      if (QFile pem(file); pem.open(QIODevice::ReadOnly)) options.trustedCertificates = {pem.readAll()};
    }
    return new UpdateService(std::move(options), nullptr);
  }();
  return *service;
}

PackageInfo UpdateService::builtPackage() {
  return PackageInfo{QStringLiteral(VARNOK_VERSION), QStringLiteral(VARNOK_BUILD_NUMBER)};
}

PackageInfo UpdateService::packageInfo() const {
  return m_options.packageInfo ? m_options.packageInfo() : builtPackage();
}

QUrl UpdateService::manifestUri() const {
  if (!ApiConstants::environmentLoaded()) throw NotInitialisedError();
  const QString configured = ApiConstants::updateManifestUrl().trimmed();
  // A setting that is empty or only spaces counts as unset and selects the address built into the
  // application.
  return QUrl(configured.isEmpty() ? QStringLiteral(VARNOK_UPDATE_MANIFEST_URL) : configured);
}

QString UpdateService::targetFolder() const {
  const QString downloads = m_options.downloadsFolder
                                ? m_options.downloadsFolder()
                                : QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  // The temporary folder steps in when no downloads folder is known, so the package still has
  // somewhere to go.
  return downloads.isEmpty() ? QDir::tempPath() : downloads;
}

namespace {

net::Request updateRequest(const QUrl& address, const QList<QByteArray>& trusted) {
  net::Request request;
  request.url = address;
  request.caCertificates = trusted;
  return request;
}

}  // namespace

// Gives the one network access object the service owns, made on first use. Its existence is tested
// after the wait, so callers that waited together still share one.
QCoro::Task<QObject*> UpdateService::access() {
  QPointer<UpdateService> self(this);
  const net::NetworkApi& api = *co_await net::module();
  if (!self) throw HttpClientError("the update service was ended");
  // Starting from HTTPS, this refuses every redirect to plain HTTP; no cookie is kept.
  if (!m_network) m_network = api.makeAccess(this, {.redirects = net::Redirects::NoLessSafe});
  co_return m_network;
}

QCoro::Task<UpdateCheckResult> UpdateService::checkForUpdate() {
  const PackageInfo package = packageInfo();
  const qint64 currentBuild = UpdateInfo::buildNumberFrom(package.buildNumber);
  const QUrl address = manifestUri();
  requireHttps(address, "update manifest");

  QObject* const network = co_await access();
  const net::NetworkApi& api = *net::loaded();
  std::unique_ptr<QIODevice, DeleteLater> reply(
      api.send(network, updateRequest(address, m_options.trustedCertificates)));
  // The reply can be destroyed along with its network access object, which the unique_ptr cannot
  // notice; this pointer becomes null then.
  QPointer<QIODevice> watched(reply.get());
  // The reply holds at most one byte more than the limit, so a manifest past it is told
  // by the bytes waiting and never piles up behind them.
  const qint64 limit = std::max<qint64>(m_options.maxManifestBytes, 0);
  // With a limit of 1000 the buffer holds 1001 bytes: 1000 waiting bytes pass, and the 1001st
  // proves the manifest too large.
  api.setReadBufferSize(reply.get(), limit + 1);
  bool tooLarge = false;
  // Runs when the headers arrive and again with new bytes, so a declared length over the limit
  // ends the request before the body is read, and an undeclared one is caught as it comes in.
  const auto measure = [&api, r = reply.get(), limit, &tooLarge] {
    if (tooLarge) return;
    const std::optional<qint64> declared = api.declaredLength(r);
    if ((declared && *declared > limit) || r->bytesAvailable() > limit) {
      // Set before the abort, which can emit signals at once and lead back into this lambda.
      tooLarge = true;
      api.abort(r);
    }
  };
  const auto onHead = api.onHead(reply.get(), reply.get(), measure);
  const auto onBytes = connect(reply.get(), &QIODevice::readyRead, reply.get(), measure);
  const Ending ending = co_await finishWithin(api, reply.get(), m_options.checkTimeout);
  // Ownership is given up without deleting, since the object no longer exists and deleteLater
  // would be called on a dangling pointer.
  if (ending == Ending::Gone || !watched) {
    (void)reply.release();
    throw HttpClientError("the update check was ended before it finished");
  }
  // The reply outlives this coroutine until the event loop deletes it, while the lambda refers to
  // variables in this frame, so both connections must end here.
  disconnect(onHead);
  disconnect(onBytes);
  // Tested before the ending and the transport error, because the abort made in measure would
  // otherwise be taken for a broken connection.
  if (tooLarge) {
    const int status = updatefiles::statusOf(api, reply.get());
    // An oversized error page, say with status 500, is reported by its status; the size is blamed
    // only when the status is a success or absent.
    if (status != 0 && !updatefiles::isSuccess(status))
      throw PlainError(QStringLiteral("Update check failed (") + QString::number(status) + QStringLiteral(")."));
    throw FormatError("the update manifest is larger than " + std::to_string(limit) + " bytes");
  }
  if (ending == Ending::TimedOut) {
    api.abort(reply.get());
    throw TimeoutError("no update manifest within " + std::to_string(m_options.checkTimeout.count()) + " ms");
  }
  const int status = updatefiles::statusOf(api, reply.get());
  // Having a status is not enough: a connection that breaks after a 200 has arrived is still a
  // transport failure, and its partial body must not be parsed.
  if (status == 0 || !isHttpStatusError(QNetworkReply::NetworkError(api.error(reply.get()))))
    std::rethrow_exception(updatefiles::transportFailure(api, reply.get()));
  if (!updatefiles::isSuccess(status))
    throw PlainError(QStringLiteral("Update check failed (") + QString::number(status) + QStringLiteral(")."));

  const UpdateInfo info = UpdateInfo::fromJson(json::parse(reply->readAll()));
  UpdateCheckResult result{package, std::nullopt};
  // Only a strictly higher build is offered: with build 42 installed, 42 or 41 leaves the update
  // empty and 43 sets it.
  if (info.latestBuild() > currentBuild) result.update = info;
  co_return result;
}

QCoro::Task<DownloadedUpdate> UpdateService::downloadUpdate(UpdateInfo update, Progress onProgress) {
  const std::optional<UpdateAsset> asset = update.platformAsset();
  if (!asset) throw PlainError(kNoPackageText);
  // Two requests are the same download only if address, file name and digest all agree. The digest
  // is lower-cased so that its spelling does not matter, and line breaks keep the parts apart.
  const QString key = asset->url() + u'\n' + asset->fileName() + u'\n' + asset->sha256()->toLower();

  QPointer<UpdateService> self(this);
  // A loop rather than a single test: when a different download ends, another waiting caller may
  // resume first and start its own, which must then be joined or waited for too.
  while (m_running) {
    const std::shared_ptr<Running> running = m_running;
    if (running->key == key) {
      // A caller that joins late hears progress from the next report on; earlier fractions are not
      // repeated.
      running->listeners.push_back(std::move(onProgress));
      const Running::Outcome joined = co_await Completion<Running::Outcome>::wait(running->done);
      if (joined.failure) std::rethrow_exception(joined.failure);
      co_return *joined.file;
    }
    (void)co_await Completion<Running::Outcome>::wait(running->done);
    if (!self) throw HttpClientError("the update service was ended");
  }

  auto running = std::make_shared<Running>();
  running->key = key;
  running->listeners.push_back(std::move(onProgress));
  // Nothing suspends between the loop finding m_running empty and this assignment, so two callers
  // cannot both start a transfer.
  m_running = running;
  Running::Outcome outcome;
  try {
    outcome.file = co_await transfer(*asset, running);
  } catch (...) {
    // Kept rather than thrown at once, so that the joined callers are released with the same
    // failure instead of waiting forever.
    outcome.failure = std::current_exception();
  }
  // Cleared before the completion below, so callers that resume from it do not find the finished
  // download and wait on it again.
  if (self && m_running == running) m_running.reset();
  // Full progress is reported only for a finished file, and before the joined callers are
  // completed.
  if (outcome.file) running->report(1.0);
  running->done->complete(outcome);  // the callers that joined resume here
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  co_return *outcome.file;
}

// Does the transfer for downloadUpdate, which alone handles m_running; failures leave here as
// exceptions. The progress lambda shares ownership of the record, so a report always has its
// listeners.
QCoro::Task<DownloadedUpdate> UpdateService::transfer(UpdateAsset asset, std::shared_ptr<Running> running) {
  const QUrl address(asset.url());
  requireHttps(address, "update package");
  QObject* const network = co_await access();
  const net::NetworkApi& api = *net::loaded();
  QIODevice* reply = api.send(network, updateRequest(address, m_options.trustedCertificates));
  std::unique_ptr<QIODevice, DeleteLater> ownedReply(reply);
  std::unique_ptr<InstallerDownload, DeleteLater> job(
      new InstallerDownload(api, reply, std::move(asset), targetFolder(), m_options.downloadTimeout,
                            m_options.maxDownloadBytes, [running](double fraction) { running->report(fraction); }));
  QPointer<QIODevice> watched(reply);
  const InstallerDownload::Result result = co_await Completion<InstallerDownload::Result>::wait(job->done);
  if (!watched) (void)ownedReply.release();  // already gone with the manager
  if (result.failure) std::rethrow_exception(result.failure);
  co_return *result.file;
}

QCoro::Task<void> UpdateService::openDownloadedUpdate(DownloadedUpdate file) {
  QPointer<UpdateService> self(this);
  // Read off the event loop: an installer may be hundreds of megabytes.
  auto hashing = async::compute([path = file.path] { return sha256OfFile(path); });
  const FileDigest read = co_await std::move(hashing);
  if (!self) throw HttpClientError("the update service was ended");
  // A file that cannot be read is left in place with its own error; only a digest that was read
  // and differs leads to removal below.
  if (!read.failure.isEmpty()) throw updatefiles::error(QStringLiteral("cannot read"), file.path, read.failure);
  if (read.digest != file.sha256.toLower()) {
    QFile::remove(file.path);  // a file that no longer verifies does not keep the installer's name
    throw PlainError(kVerificationFailedText);
  }
  // Reached only after the digest has matched. If the launcher throws, the application is not
  // ended.
  m_options.launcher->start(file.path);
  // A precise timer: a coarse one may fire a little early, and the installer is given
  // the whole pause before the application ends.
  auto paused = Completion<bool>::create();
  // Waiting on a timer instead of sleeping keeps the event loop, and so the window, responsive
  // during the pause.
  QTimer pause;
  pause.setSingleShot(true);
  pause.setTimerType(Qt::PreciseTimer);
  connect(&pause, &QTimer::timeout, &pause, [paused] { paused->complete(true); });
  pause.start(kHandOverDelay);
  co_await Completion<bool>::wait(paused);
  // The installer has already been started, so a service destroyed during the pause ends the call
  // quietly rather than as a failure.
  if (!self) co_return;
  if (m_options.exitApplication) {
    m_options.exitApplication(0);
  } else {
    // This only asks the event loop to stop, so the coroutine still returns normally to its
    // caller.
    QCoreApplication::exit(0);
  }
}
