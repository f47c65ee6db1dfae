// The products list at ten thousand: reading the service's answer, filtering by a short
// search, and the screen's first paint, each beside its floor from the same run.
#include "bench/bench.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/local_cache_service.h"
#include "core/services/secret_store.h"
#include "core/theme/app_fonts.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "data/repositories/data_store.h"
#include "features/products/presentation/screens/products_screen.h"
#include "features/products/presentation/widgets/product_filter_model.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/services/products_api.h"

#include <QApplication>
#include <QListView>

#include <memory>

namespace {

constexpr int kProducts = 10000;

// Builds the answer from the index alone, so it is the same on every call and in every run. Both
// prices add the same remainder, to 10 and to 13, so each product sells at 3 above its buying
// price, and stock runs from 0 to 36 on both sides of the reorder level of 10.
Json answer() {
  static const char* const kWords[] = {"Maize", "Tea", "Soap", "Rice", "Milk", "Bread", "Sugar", "Flour",
                                       "Juice", "Salt", "Beans", "Oil", "Candle", "Pen", "Book", "Cable"};
  Json list = Json::array();
  for (int i = 0; i < kProducts; ++i) {
    // The pair of words repeats after 16 x 16 = 256 products, so the number is what keeps names
    // apart. Product 35 takes word 3 and word 2 and becomes "Rice Soap #35".
    const std::string name = std::string(kWords[i % 16]) + " " + kWords[(i / 16) % 16] + " #" + std::to_string(i);
    list.push_back(Json{{"id", "p" + std::to_string(i)}, {"name", name}, {"desc", ""}, {"barcode", ""},
                        {"code", "C" + std::to_string(i)}, {"image", ""}, {"buying_price", 10.0 + i % 90},
                        {"unit_price", 13.0 + i % 90}, {"wholesale_price", 0.0}, {"special_price", 0.0},
                        {"tax_rate", 16.0}, {"available_stock", i % 37}, {"reorder_level", 10},
                        {"measuring_unit", "pcs"}, {"category", ""}, {"isActive", true},
                        {"date", 1700000000000LL + i}});
  }
  return Json{{"products", list}};
}

// The value parses the same bytes as the floor and then reads them into products, so whatever the
// ratio shows above 1 is the cost of readProducts.
BENCH_FIGURE("products.decode", [](bench::Report& r) {
  const std::string bytes = answer().dump();
  const double floor = bench::medianMs(7, [&] { (void)Json::parse(bytes); });
  const double value = bench::medianMs(7, [&] { (void)ProductsApi::readProducts(Json::parse(bytes)); });
  r.ratio(QStringLiteral("decode a 10,000-product answer"), value, floor, QStringLiteral("plain nlohmann parse"));
});

BENCH_FIGURE("products.filter", [](bench::Report& r) {
  const QList<Product> products = ProductsApi::readProducts(answer());
  ProductListModel model;
  model.setProducts(products);
  ProductFilterModel filter;
  filter.setSourceModel(&model);
  // Lowered before anything is timed, so the floor is a bare substring search with no case folding
  // in it.
  QStringList lowerNames;
  for (const Product& p : products) lowerNames << p.name.toLower();
  int matched = 0;
  const double floor = bench::medianMs(15, [&] {
    // Reset so that the count is one run's. Of each 256 names 60 have Rice or Juice in one of
    // their two places (256 - 14 x 14); 39 such blocks and 2 matches in the last 16 names make
    // 2,342.
    matched = 0;
    for (const QString& n : lowerNames) matched += n.contains(QStringLiteral("ice")) ? 1 : 0;
  });
  bool flip = false;
  const double value = bench::medianMs(15, [&] {
    // Alternate the search so each run filters afresh.
    flip = !flip;
    filter.setSearchText(flip ? QStringLiteral("ice") : QStringLiteral("ICE"));
    (void)filter.rowCount();
  });
  r.ratio(QStringLiteral("filter 10,000 products by \"ice\" (%1 shown)").arg(filter.rowCount()), value, floor,
          QStringLiteral("plain loop over lower-case names"));
});

BENCH_FIGURE("products.paint", [](bench::Report& r) {
  (void)AppFonts::load();
  const QList<Product> products = ProductsApi::readProducts(answer());
  ApiService api(std::make_unique<MemorySecretStore>());
  FakeLifecycleSource lifecycle;
  DataStore store;
  // The overrides hand out pointers to the locals above, which are declared first and so outlive
  // the container. Keep that order when adding another.
  state::ProviderContainer container(std::vector<state::Override>{
      apiServiceProvider.overrideWith([&api](state::Ref&) { return &api; }),
      localCacheProvider.overrideWith([](state::Ref&) -> LocalCacheService* { return nullptr; }),
      lifecycleSourceProvider.overrideWith([&lifecycle](state::Ref&) -> LifecycleSource* { return &lifecycle; }),
      dataStoreProvider.overrideWith([&store](state::Ref&) { return &store; }),
      activeGroupIdProvider.overrideWith([](state::Ref&) -> std::optional<QString> { return std::nullopt; }),
  });
  // grab() renders the widget into a pixmap, so a run holds a full paint whatever the platform has
  // drawn by then. The screen's run below takes the same steps at the same size.
  const double floor = bench::medianMs(7, [] {
    QListView view;
    view.resize(1280, 800);
    view.show();
    QApplication::processEvents();
    (void)view.grab();
  });
  const double value = bench::medianMs(7, [&] {
    // QList shares its data until one side is written to, so this copies no products. The screen
    // is local to the run, so each run builds and lays it out afresh.
    store.products = products;
    ProductsScreen screen(container);
    screen.resize(1280, 800);
    screen.show();
    QApplication::processEvents();
    (void)screen.grab();
  });
  r.ratio(QStringLiteral("products screen, first paint with 10,000 products"), value, floor,
          QStringLiteral("empty list view"));
});

}  // namespace
