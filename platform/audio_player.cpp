#include "platform/audio_player.h"

#include "core/services/api_errors.h"
#include "core/utils/log.h"

#include <QAudioOutput>
#include <QMediaPlayer>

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

}  // namespace

bool AudioPlayer::isPlayable(const QUrl& url) {
  const QString scheme = url.scheme();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

void AudioPlayer::requirePlayable(const QUrl& url) {
  if (!isPlayable(url)) throw PlainError(kNotAWebAddressText);
}

void SystemAudioPlayer::makeBackend() {
  chooseBackend();
  m_player = new QMediaPlayer(this);
  m_player->setAudioOutput(new QAudioOutput(m_player));
  connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::EndOfMedia) Q_EMIT completed();
  });
  connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& cause) {
    devlog::write(QStringLiteral("Voice note playback failed: %1").arg(cause));
    // One failure of the pipeline arrives as several errors (the source's, then the
    // stream's): a play is told of its failure once.
    if (m_failureTold) return;
    m_failureTold = true;
    if (m_starting) return;
    Q_EMIT failed(kPlaybackFailedText);
  });
}

QCoro::Task<void> SystemAudioPlayer::play(QUrl url) {
  requirePlayable(url);
  if (!m_player) makeBackend();
  if (!m_player->isAvailable()) throw PlainError(kNoPlayerText);
  m_starting = true;
  m_failureTold = false;
  // A finished or failed note is loaded afresh rather than sought back to its start: a
  // seek is a ranged request, which not every server answers. A paused one resumes.
  const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
  if (m_player->source() != url || m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::EndOfMedia ||
      status == QMediaPlayer::InvalidMedia) {
    m_player->setSource(QUrl());
    m_player->setSource(url);
  }
  m_player->play();
  m_starting = false;
  if (m_failureTold) throw PlainError(kPlaybackFailedText);
  co_return;
}

QCoro::Task<void> SystemAudioPlayer::pause() {
  if (m_player) m_player->pause();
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
