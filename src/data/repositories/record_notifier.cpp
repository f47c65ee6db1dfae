/*
 * Gives each resource its poll period by cache name, and gathers the container's services that a
 * notifier is built with.
 */
#include "data/repositories/record_notifier.h"

namespace records {

// The match is exact, case included: "sales" gives 120 s, while "Sales" or an unlisted name falls
// through to 5 s.
std::chrono::milliseconds defaultPollInterval(const QString& cacheName) {
  using namespace std::chrono_literals;
  if (cacheName == QLatin1String("sales")) return 120s;
  if (cacheName == QLatin1String("customers") || cacheName == QLatin1String("income") ||
      cacheName == QLatin1String("expenses"))
    return 180s;
  return 5s;  // products, stockIn, stockOut
}

const state::ProviderFamily<std::chrono::milliseconds, QString> pollIntervalProvider{
    "pollInterval", [](state::Ref&, const QString& cacheName) { return defaultPollInterval(cacheName); }};

}  // namespace records

#include "core/services/api_service.h"

namespace records {

// Filled by position, so the order must stay that of the fields in Services.
Services servicesOf(state::Ref& ref) {
  return Services{ref.read(apiServiceProvider), ref.read(localCacheProvider), ref.read(lifecycleSourceProvider)};
}

}  // namespace records
