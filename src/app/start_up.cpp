#include "app/start_up.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QtConcurrent>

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
  // Loads the TLS plugin and the library under it and initialises them, then makes the
  // default TLS configuration (a context made to list the ciphers, the system's
  // certificate folder read), which a request's first look at its configuration made on
  // the event loop otherwise: most of the update check's first request, some 4 ms
  // quiet. Both are made once per process, under the TLS backend's own lock; nobody
  // waits for them.
  (void)QtConcurrent::run(async::workers(), [] {
    (void)QSslSocket::supportsSsl();
    (void)QSslConfiguration::defaultConfiguration();
  });
}
