#include "core/services/network_module.h"

#include "core/services/api_errors.h"
#include "core/utils/log.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QLibrary>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace net {
namespace {

struct Loaded {
  const NetworkApi* api = nullptr;
  QString failure;  // for the log, when there is no api
};

QString& folderSetting() {
  static QString folder;
  return folder;
}

std::optional<QFuture<Loaded>>& loading() {
  static std::optional<QFuture<Loaded>> future;
  return future;
}

// A thread of the load's own rather than one of async::workers(): a request must not wait
// for the module behind a long decode that holds every worker.
QThreadPool* loader() {
  static auto* pool = [] {
    auto* p = new QThreadPool;  // never destroyed, as the module is never unloaded
    p->setMaxThreadCount(1);
    return p;
  }();
  return pool;
}

std::optional<Loaded>& result() {
  static std::optional<Loaded> loaded;
  return loaded;
}

// The module's interface, from the file in `directory` and nowhere else. A relative
// folder would be read from the current directory, so only an absolute one is looked in.
// The module is never unloaded: its objects live until the process ends.
Loaded load(const QString& directory) {
  const QString path = QDir(directory).filePath(QString::fromLatin1(kNetworkModuleFile));
  if (directory.isEmpty() || QDir::isRelativePath(directory) || !QFileInfo(path).isFile()) {
    return {nullptr, QStringLiteral("no module at %1").arg(path)};
  }
  QLibrary module(path);
  if (!module.load())
    return {nullptr, QStringLiteral("the module %1 cannot be loaded: %2").arg(path, module.errorString())};
  const auto get = reinterpret_cast<GetNetworkApi>(module.resolve(kNetworkApiEntry));
  if (!get) {
    module.unload();
    return {nullptr, QStringLiteral("the module %1 has no %2 (it is of another version)")
                         .arg(path, QLatin1String(kNetworkApiEntry))};
  }
  return {get(), QString()};
}

}  // namespace

void setModuleFolder(QString folder) { folderSetting() = std::move(folder); }

void startLoading(bool warmUpTls) {
  if (loading()) return;
  const QString folder = folderSetting().isEmpty() ? QCoreApplication::applicationDirPath() : folderSetting();
  loading() = QtConcurrent::run(loader(), [folder] { return load(folder); });
  if (warmUpTls) {
    // After the load, on the same thread; nobody waits for it.
    (void)loading()->then(loader(), [](const Loaded& done) {
      if (done.api) done.api->warmUpTls();
    });
  }
}

const NetworkApi* loaded() { return result() ? result()->api : nullptr; }

QCoro::Task<const NetworkApi*> module() {
  if (!result()) {
    startLoading();
    QFuture<Loaded> future = *loading();
    const Loaded done = co_await future;
    if (!result()) {
      result() = done;
      if (!done.api) devlog::write(QStringLiteral("Network: ") + done.failure);
    }
  }
  if (!result()->api) throw HttpClientError("the network module is missing or out of date");
  co_return result()->api;
}

}  // namespace net
