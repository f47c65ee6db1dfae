#include "platform/audio_player.h"

#include "core/services/api_errors.h"
#include "core/utils/log.h"
#include "platform/audio_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

const QString kNotAWebAddressText = QStringLiteral("This voice note cannot be played: it is not at a web address.");
const QString kNoModuleText = QStringLiteral(
    "Voice notes cannot be played: a part of Varnok is missing or out of date. Installing Varnok again "
    "puts it back.");
const QString kNoPlayerText = QStringLiteral("Voice notes cannot be played on this computer.");
const QString kPlaybackFailedText = QStringLiteral("The voice note could not be played.");

// The module's entry point, from the file in directory and nowhere else; null, with the
// cause in the log, when there is none. A relative folder would be read from the current
// directory, so only an absolute one is looked in. A module in use is never unloaded:
// backends made by it may live until the process ends.
MakeAudioBackend loadModule(const QString& directory) {
  const QString path = QDir(directory).filePath(QString::fromLatin1(kAudioModuleFile));
  if (directory.isEmpty() || QDir::isRelativePath(directory) || !QFileInfo(path).isFile()) {
    devlog::write(QStringLiteral("Voice notes: no module at %1").arg(path));
    return nullptr;
  }
  QLibrary module(path);
  if (!module.load()) {
    devlog::write(QStringLiteral("Voice notes: the module %1 cannot be loaded: %2").arg(path, module.errorString()));
    return nullptr;
  }
  const auto make = reinterpret_cast<MakeAudioBackend>(module.resolve(kAudioBackendEntry));
  if (!make) {
    devlog::write(QStringLiteral("Voice notes: the module %1 has no %2 (it is of another version)")
                      .arg(path, QLatin1String(kAudioBackendEntry)));
    module.unload();
  }
  return make;
}

}  // namespace

bool AudioPlayer::isPlayable(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void AudioPlayer::requirePlayable(const QUrl& url) {
  if (!isPlayable(url)) throw PlainError(kNotAWebAddressText);
}

SystemAudioPlayer::SystemAudioPlayer(QString moduleDirectory, QObject* parent)
    : AudioPlayer(parent), m_moduleDirectory(std::move(moduleDirectory)) {}

SystemAudioPlayer::~SystemAudioPlayer() = default;

void SystemAudioPlayer::makeBackend() {
  const MakeAudioBackend make = loadModule(m_moduleDirectory);
  if (make) {
    AudioBackend::Events events{[this] { Q_EMIT completed(); },
                                [this](const QString& cause) {
                                  devlog::write(QStringLiteral("Voice note playback failed: %1").arg(cause));
                                  // One failure of the pipeline arrives as several errors (the
                                  // source's, then the stream's): a play is told of its failure once.
                                  if (m_failureTold) return;
                                  m_failureTold = true;
                                  if (m_starting) return;
                                  Q_EMIT failed(kPlaybackFailedText);
                                }};
    m_backend.reset(make(this, events));
  }
  if (!m_backend) throw PlainError(kNoModuleText);
}

QCoro::Task<void> SystemAudioPlayer::play(QUrl url) {
  requirePlayable(url);
  if (!m_backend) makeBackend();
  if (!m_backend->isAvailable()) throw PlainError(kNoPlayerText);
  m_starting = true;
  m_failureTold = false;
  m_backend->play(url);
  m_starting = false;
  if (m_failureTold) throw PlainError(kPlaybackFailedText);
  co_return;
}

QCoro::Task<void> SystemAudioPlayer::pause() {
  if (m_backend) m_backend->pause();
  co_return;
}

QCoro::Task<void> FakeAudioPlayer::play(QUrl url) {
  requirePlayable(url);
  if (!refusePlay.isEmpty()) throw PlainError(refusePlay);
  plays.push_back(std::move(url));
  co_return;
}

QCoro::Task<void> FakeAudioPlayer::pause() {
  ++pauses;
  co_return;
}
