#pragma once
// The part of SystemAudioPlayer that speaks to Qt Multimedia. It is built as a module of
// its own (varnok_audio_backend, from audio_backend_module.cpp) and loaded at the first
// voice note played: Qt Multimedia and the sound libraries under it are a dozen shared
// libraries that would otherwise be loaded, and cost their time, at every start.
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

class AudioBackend {
 public:
  AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;
  virtual ~AudioBackend() = default;

  // A sound output and a media backend are there.
  [[nodiscard]] virtual bool isAvailable() const = 0;
  // Plays `url`: the address paused last resumes where it was; any other one, or one that
  // finished or failed, is loaded afresh (a seek back would be a ranged request, which not
  // every server answers).
  virtual void play(const QUrl& url) = 0;
  virtual void pause() = 0;

  std::function<void()> ended;                         // played to its end
  std::function<void(const QString& cause)> failed;    // the backend's own words
};

// The module's one entry point, found by this name: a backend whose media player is a
// child of `owner`.
using MakeAudioBackend = AudioBackend* (*)(QObject* owner);
inline constexpr const char* kMakeAudioBackend = "varnok_make_audio_backend";
