#pragma once
// How long the PIN pages keep the four filled dots on screen after a correct or a newly
// stored PIN before they report it. Tests override it with a short pause.
#include "core/state/provider.h"

#include <chrono>

extern const state::Provider<std::chrono::milliseconds> pinPauseProvider;
