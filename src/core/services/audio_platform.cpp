#include "core/services/audio_platform.h"

const state::Provider<AudioPlayerFactory*> audioPlayerFactoryProvider{
    "audioPlayerFactory", [](state::Ref&) -> AudioPlayerFactory* {
      static AudioPlayerFactory factory = [] { return std::unique_ptr<AudioPlayer>(new SystemAudioPlayer()); };
      return &factory;
    }};
