// Qt Multimedia's player behind AudioBackend, built into the module varnok_audio_backend
// (see audio_backend.h). It links nothing of the application, so it holds no second copy
// of the application's state.
#include "platform/audio_backend.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>

namespace {

class MultimediaBackend : public AudioBackend {
 public:
  explicit MultimediaBackend(QObject* owner) : m_player(new QMediaPlayer(owner)) {
    m_player->setAudioOutput(new QAudioOutput(m_player));
    QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this](QMediaPlayer::MediaStatus status) {
      if (status == QMediaPlayer::EndOfMedia && ended) ended();
    });
    QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player, [this](QMediaPlayer::Error, const QString& cause) {
      if (failed) failed(cause);
    });
  }
  // The player goes first: nothing it says while it stops may reach a backend that is gone.
  ~MultimediaBackend() override { delete m_player.data(); }

  [[nodiscard]] bool isAvailable() const override { return m_player && m_player->isAvailable(); }

  void play(const QUrl& url) override {
    if (!m_player) return;
    const QMediaPlayer::MediaStatus status = m_player->mediaStatus();
    if (m_player->source() != url || m_player->error() != QMediaPlayer::NoError ||
        status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia) {
      m_player->setSource(QUrl());
      m_player->setSource(url);
    }
    m_player->play();
  }

  void pause() override {
    if (m_player) m_player->pause();
  }

 private:
  QPointer<QMediaPlayer> m_player;  // a child of the owner, deleted with this backend
};

}  // namespace

extern "C" Q_DECL_EXPORT AudioBackend* varnok_make_audio_backend(QObject* owner) {
  return new MultimediaBackend(owner);
}
