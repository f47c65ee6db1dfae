#pragma once
// How voice-note cards get their players: a factory making the system's player (which
// loads the voice-note module from the application's own folder), or a test's fakes
// through an override.
//
//   std::unique_ptr<AudioPlayer> player = (*container.read(audioPlayerFactoryProvider))();
#include "core/state/provider.h"
#include "platform/audio_player.h"

extern const state::Provider<AudioPlayerFactory*> audioPlayerFactoryProvider;
