#pragma once
// What runs before the root window exists, strictly in this order, each step awaited:
// load the environment file, restore the saved session. No step's failure stops
// start-up: it is logged and the next step runs, so the window always comes up (without
// an environment file every service request fails later). The payload cache is not a
// step: no first page reads it, so it opens at its first use.
#include <QCoroTask>
#include <QString>

#include <functional>

struct StartUpSteps {
  std::function<void()> loadEnvironment;
  std::function<QCoro::Task<void>()> restoreSession;
};

// ApiConstants::loadEnvironment and ApiService::instance().loadSession.
[[nodiscard]] StartUpSteps defaultStartUpSteps();

QCoro::Task<void> runStartUp(StartUpSteps steps);

// What the first page does not need, made ready on workers soon after its first frame,
// so that the event loop, which runs the page's entrance and takes the user's keys, is
// held by none of it: the other fonts (AppFonts::loadInBackground) and the TLS library
// with its default configuration, which the first request over https (the update check)
// loaded and set up on the loop otherwise, tens of milliseconds.
void prepareAfterFirstFrame();
