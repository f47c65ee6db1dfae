#pragma once
// What SystemAudioPlayer (platform/audio_player.h) asks of the voice-note module, the one
// part of Varnok that links Qt Multimedia (platform/multimedia_audio_backend.cpp, built as
// the loadable module varnok_audio beside the executable). Qt Multimedia and what it
// brings cost start-up tens of milliseconds of loading and relocation, so the player loads
// the module at the first play instead:
//
//   AudioBackend::Events events{[] { /* played to its end */ }, [](const QString& cause) { /* log */ }};
//   MakeAudioBackend make = /* the module's kAudioBackendEntry, resolved */;
//   std::unique_ptr<AudioBackend> backend(make(parentObject, events));
//   if (backend->isAvailable()) backend->play(url);
//
// Only headers of Qt and the standard library: the module links nothing of ours, and an
// object crosses between the two only through this interface.
#include <QString>
#include <QUrl>

#include <functional>

class QObject;

class AudioBackend {
 public:
  struct Events {
    std::function<void()> ended;                       // the note played to its end
    std::function<void(const QString& cause)> failed;  // the backend's own words, for the log
  };

  AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;
  virtual ~AudioBackend() = default;

  // False when this computer has no way to play sound through the backend.
  [[nodiscard]] virtual bool isAvailable() const = 0;
  // Starts the note at url (a web address the player has checked). A finished or failed
  // note, or another address, is loaded afresh; the note it paused resumes. An error may
  // be told through Events::failed before this returns.
  virtual void play(const QUrl& url) = 0;
  virtual void pause() = 0;
};

// The module's one entry point: a backend whose media objects are children of parent (so
// they go with it), telling events. The name carries the interface's number: change it
// with every change to AudioBackend or Events, in both places, so that a module built
// against another form of them is found without it and refused, never called.
inline constexpr char kAudioBackendEntry[] = "varnok_audio_backend_v1";
using MakeAudioBackend = AudioBackend* (*)(QObject* parent, const AudioBackend::Events& events);

// The module's file name in the application's folder (src/CMakeLists.txt names it so).
#ifdef Q_OS_WIN
inline constexpr char kAudioModuleFile[] = "varnok_audio.dll";
#else
inline constexpr char kAudioModuleFile[] = "varnok_audio.so";
#endif
