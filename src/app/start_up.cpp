#include "app/start_up.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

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
  // Loads the TLS plugin and the library under it and initialises them, once per process
  // and thread-safe; nobody waits for it.
  (void)QtConcurrent::run(async::workers(), [] { (void)QSslSocket::supportsSsl(); });
}
