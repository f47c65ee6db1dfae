/*
 * Supplies the default pause of 300 ms, read through a provider.
 */
#include "features/auth/providers/pin_pause_provider.h"

const state::Provider<std::chrono::milliseconds> pinPauseProvider{
    "pinPause", [](state::Ref&) { return std::chrono::milliseconds{300}; }};
