#pragma once
// Plays a voice note from its web address: one player per voice-note card, made by the
// factory behind audioPlayerFactoryProvider (core/services/audio_platform.h). Tests use
// FakeAudioPlayer instead of a sound device.
//
//   std::unique_ptr<AudioPlayer> player = (*container.read(audioPlayerFactoryProvider))();
//   connect(player.get(), &AudioPlayer::completed, this, [this] { showPlayIcon(); });
//   co_await player->play(QUrl(QStringLiteral("https://api.varnok.app/media/ab12.wav")));
//
// Only http and https addresses are played. An address from message data could name a
// local file or a network share (file://, a UNC path); such an address is refused with
// a sentence and never handed to the backend.
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class AudioPlayer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Hands the address to the backend and starts it; completes when the backend has
  // taken it. Throws PlainError (core/services/api_errors.h) with a sentence when it
  // cannot play, and for every address isPlayable refuses. Playing after a pause hands
  // the address over again; the backend resumes where it paused when it is the same.
  virtual QCoro::Task<void> play(QUrl url) = 0;
  virtual QCoro::Task<void> pause() = 0;

  // http or https with a host: the only addresses any player hands to its backend.
  [[nodiscard]] static bool isPlayable(const QUrl& url);

 Q_SIGNALS:
  void completed();               // played to its end
  void failed(QString sentence);  // an error while playing, as a sentence for the user

 protected:
  // Throws the refusal sentence for an address isPlayable refuses.
  static void requirePlayable(const QUrl& url);
};

using AudioPlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

class AudioBackend;

// Qt Multimedia, through the voice-note module (platform/audio_backend.h), which is loaded
// at the first play from moduleDirectory alone: the application's own folder, never the
// current one or a search path. Until then nothing of Qt Multimedia is in the process, so
// a card that is never played costs nothing. A module that is missing or of another
// version makes play throw a sentence saying so. On Linux the module asks for the
// GStreamer backend (unless QT_MEDIA_BACKEND names another): this Qt version's FFmpeg
// backend hangs or crashes on a machine without a sound server.
class SystemAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  explicit SystemAudioPlayer(QString moduleDirectory, QObject* parent = nullptr);
  ~SystemAudioPlayer() override;

  QCoro::Task<void> play(QUrl url) override;
  QCoro::Task<void> pause() override;

 private:
  void makeBackend();

  QString m_moduleDirectory;
  std::unique_ptr<AudioBackend> m_backend;  // its media objects are children of this
  bool m_starting = false;                  // inside play(): an error now is thrown, not emitted
  bool m_failureTold = false;               // this play's failure was thrown or emitted
};

// Records what it is asked; plays nothing. finish() and fail() stand for the backend's
// end and error. It refuses the same addresses as the real player.
class FakeAudioPlayer : public AudioPlayer {
  Q_OBJECT
 public:
  using AudioPlayer::AudioPlayer;

  QCoro::Task<void> play(QUrl url) override;
  QCoro::Task<void> pause() override;

  void finish() { Q_EMIT completed(); }
  void fail(const QString& sentence) { Q_EMIT failed(sentence); }

  std::vector<QUrl> plays;  // every address handed over, in order (not the refused ones)
  int pauses = 0;
  // While set, play throws PlainError with this sentence (after the address check).
  QString refusePlay;
};
