#include "app/start_up.h"

#include "core/constants/api_constants.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/utils/async.h"
#include "core/utils/log.h"

namespace {

QCoro::Task<void> openSharedCache() { co_await LocalCacheService::instance().init(); }
QCoro::Task<void> restoreSharedSession() { co_await ApiService::instance().loadSession(); }

}  // namespace

StartUpSteps defaultStartUpSteps() {
  return StartUpSteps{
      .loadEnvironment = [] { ApiConstants::loadEnvironment(); },
      .openCache = &openSharedCache,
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
    if (steps.openCache) co_await steps.openCache();
  } catch (...) {
    devlog::write(QStringLiteral("LocalCacheService unavailable, running without cache: ") + async::describeCurrent());
  }
  try {
    if (steps.restoreSession) co_await steps.restoreSession();
  } catch (...) {
    devlog::write(QStringLiteral("Saved session not restored: ") + async::describeCurrent());
  }
}
