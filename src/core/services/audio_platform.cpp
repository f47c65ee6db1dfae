/*
 * Hands out one factory shared by the whole process; each call to it makes a new player, owned by
 * the caller.
 */
#include "core/services/audio_platform.h"

#include <QCoreApplication>

const state::Provider<AudioPlayerFactory*> audioPlayerFactoryProvider{
    "audioPlayerFactory", [](state::Ref&) -> AudioPlayerFactory* {
      // The voice-note module is installed beside the executable.
      static AudioPlayerFactory factory = [] {
        return std::unique_ptr<AudioPlayer>(new SystemAudioPlayer(QCoreApplication::applicationDirPath()));
      };
      return &factory;
    }};
