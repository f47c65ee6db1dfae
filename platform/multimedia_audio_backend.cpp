// The voice-note module (varnok_audio): Qt Multimedia behind AudioBackend
// (platform/audio_backend.h), loaded by SystemAudioPlayer at its first play. A QMediaPlayer
// with its own audio output on the default device.
#include "platform/audio_backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QtGlobal>

namespace {

// Before the first media object: the multimedia backend is chosen once per process. On
// Linux, GStreamer unless QT_MEDIA_BACKEND names another: this Qt version's FFmpeg backend
// hangs or crashes on a machine without a sound server.
void chooseBackend() {
#ifdef Q_OS_LINUX
  static const bool chosen = [] {
    if (!qEnvironmentVariableIsSet("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "gstreamer");
    return true;
  }();
  (void)chosen;
#endif
}

class MultimediaAudioBackend final : public AudioBackend {
 public:
  MultimediaAudioBackend(QObject* parent, AudioBackend::Events events) : m_events(std::move(events)) {
    chooseBackend();
    m_player = new QMediaPlayer(parent);
    m_player->setAudioOutput(new QAudioOutput(m_player));
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia && m_events.ended) m_events.ended();
    });
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player,
                     [this](QMediaPlayer::Error, const QString& cause) {
                       if (m_events.failed) m_events.failed(cause);
                     });
  }
  ~MultimediaAudioBackend() override {
    // Nothing is told once the player goes: the events' receiver is going with it.
    QObject::disconnect(m_player, nullptr, nullptr, nullptr);
    delete m_player;
  }

  [[nodiscard]] bool isAvailable() const override { return m_player->isAvailable(); }

  void play(const QUrl& url) override {
    // A finished or failed note is loaded afresh rather than sought back to its start: a
    // seek is a ranged request, which not every server answers. A paused one resumes.
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_player->source() != url || m_player->error() != QMediaPlayer::NoError || status == QMediaPlayer::EndOfMedia ||
        status == QMediaPlayer::InvalidMedia) {
      m_player->setSource(QUrl());
      m_player->setSource(url);
    }
    m_player->play();
  }

  void pause() override { m_player->pause(); }

 private:
  AudioBackend::Events m_events;
  QMediaPlayer* m_player;  // owned, with its audio output (a child of the caller's object)
};

}  // namespace

extern "C" Q_DECL_EXPORT AudioBackend* varnok_audio_backend_v1(QObject* parent, const AudioBackend::Events& events) {
  return new MultimediaAudioBackend(parent, events);
}
