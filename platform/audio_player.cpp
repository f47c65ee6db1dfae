#include "platform/audio_player.h"

#include "core/services/api_errors.h"
#include "core/utils/log.h"
#include "platform/audio_backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

const QString kNotAWebAddressText = QStringLiteral("This voice note cannot be played: it is not at a web address.");
const QString kNoPlayerText = QStringLiteral("Voice notes cannot be played on this computer.");
const QString kPlaybackFailedText = QStringLiteral("The voice note could not be played.");

// Before the first media object: the multimedia backend is chosen once per process.
void chooseBackend() {
#ifdef Q_OS_LINUX
  static const bool chosen = [] {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return true;
  }();
  (void)chosen;
#endif
}

// The backend module's entry point: beside the executable, or in the build's own folder
// for the tests and benches run from there. Looked for once.
MakeAudioBackend backendMaker() {
  static const MakeAudioBackend make = []() -> MakeAudioBackend {
    QStringList folders{QCoreApplication::applicationDirPath()};
#ifdef VARNOK_AUDIO_BACKEND_DIR
    folders << QStringLiteral(VARNOK_AUDIO_BACKEND_DIR);
#endif
    QString why;
    for (const QString& folder : folders) {
      QLibrary module(QDir(folder).filePath(QStringLiteral("varnok_audio_backend")));
      if (auto found = reinterpret_cast<MakeAudioBackend>(module.resolve(kMakeAudioBackend))) return found;
      why = module.errorString();
    }
    devlog::write(QStringLiteral("Voice notes cannot be played: the audio module was not loaded (%1)").arg(why));
    return nullptr;
  }();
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

SystemAudioPlayer::SystemAudioPlayer(QObject* parent) : AudioPlayer(parent) {}
SystemAudioPlayer::~SystemAudioPlayer() = default;

void SystemAudioPlayer::makeBackend() {
  const MakeAudioBackend make = backendMaker();
  if (!make) return;
  chooseBackend();
  m_backend.reset(make(this));
  m_backend->ended = [this] { Q_EMIT completed(); };
  m_backend->failed = [this](const QString& cause) {
    devlog::write(QStringLiteral("Voice note playback failed: %1").arg(cause));
    // One failure of the pipeline arrives as several errors (the source's, then the
    // stream's): a play is told of its failure once.
    if (m_failureTold) return;
    m_failureTold = true;
    if (m_starting) return;
    Q_EMIT failed(kPlaybackFailedText);
  };
}

QCoro::Task<void> SystemAudioPlayer::play(QUrl url) {
  requirePlayable(url);
  if (!m_backend) makeBackend();
  if (!m_backend || !m_backend->isAvailable()) throw PlainError(kNoPlayerText);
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
