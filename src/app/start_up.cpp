#include "app/start_up.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/services/network_module.h"
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

namespace {

QCoro::Task<void> restoreSharedSession() { co_await ApiService::instance().loadSession(); }

}  // namespace

StartUpSteps defaultStartUpSteps() {
  return StartUpSteps{
      .loadEnvironment = [] { ApiConstants::loadEnvironment(); },
      .restoreSession = &restoreSharedSession,
  };
}

QCoro::Task<void> runStartUp(StartUpSteps steps) {
  try {
    if (steps.loadEnvironment) steps.loadEnvironment();
  } catch (...) {
    devlog::write(QStringLiteral("Environment file not loaded: ") + async::describeCurrent());
  }
  try {
    if (steps.restoreSession) co_await steps.restoreSession();
  } catch (...) {
    devlog::write(QStringLiteral("Saved session not restored: ") + async::describeCurrent());
  }
}

void prepareAfterFirstFrame() {
  AppFonts::loadInBackground();
  // Loads the network module (Qt Network and what it brings) on a worker, which the first
  // request awaits; then, on a worker too, the TLS plugin and the library under it, and
  // the default TLS configuration (a context made to list the ciphers, the system's
  // certificate folder read), which a request's first look at its configuration made on
  // the event loop otherwise: most of the update check's first request, some 4 ms quiet.
  net::startLoading(/*warmUpTls=*/true);
}
