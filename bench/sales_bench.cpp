// The point of sale's figures: reading a large sales answer, one search keystroke over a
// large catalogue, and recording a sale with its write to disk.
#include "bench/bench.h"

#include "core/services/api_service.h"
#include "core/services/record_outbox.h"
#include "core/services/secret_store.h"
#include "core/theme/app_fonts.h"
#include "core/utils/lifecycle_aware_polling.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/sales/presentation/widgets/pos_product_filter.h"
#include "features/sales/presentation/widgets/pos_tile_delegate.h"
#include "features/sales/providers/sales_provider.h"
#include "features/sales/services/sales_api.h"

#include <QApplication>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

QByteArray salesAnswer(int lines) {
  Json sales = Json::array();
  for (int i = 0; i < lines; ++i) {
    sales.push_back(Json{{"id", "sale-" + std::to_string(i)},
                         {"product_id", "product-" + std::to_string(i % 500)},
                         {"name", "Product " + std::to_string(i % 500)},
                         {"unit_price", 10.5 + i % 90},
                         {"buying_price", 7.25 + i % 60},
                         {"quantity", 1 + i % 7},
                         {"date", 1'765'000'000'000LL + qint64(i) * 60'000},
                         {"paymentStatus", i % 5 != 0},
                         {"isCredit", i % 5 == 0},
                         {"personName", i % 5 == 0 ? "Alice Wambui" : "Walk-in Customer"}});
  }
  return json::dump(Json{{"sales", sales}});
}

// Everything follows from the index, so the catalogue has fixed shares of sold-out products (each
// 13th) and inactive ones (each 17th), both starting with product 0. Product 13 is "Camomile Tea
// 13" in category c5, active, with none in stock.
QList<Product> catalogue(int count) {
  static const char* const kWords[] = {"Milk", "Bread", "Sugar", "Camomile Tea", "Rice", "Soap", "Maize Flour",
                                       "Cooking Oil", "Salt", "Matches"};
  QList<Product> products;
  for (int i = 0; i < count; ++i) {
    products.append(Product{.id = QStringLiteral("p%1").arg(i),
                            .name = QStringLiteral("%1 %2").arg(QLatin1String(kWords[i % 10])).arg(i),
                            .description = {},
                            .category = QStringLiteral("c%1").arg(i % 8),
                            .code = {},
                            .buyingPrice = 50,
                            .sellingPrice = 75,
                            .wholesalePrice = 70,
                            .specialPrice = 65,
                            .taxRate = 16,
                            .quantity = i % 13,
                            .reorderLevel = 3,
                            .imagePath = std::nullopt,
                            .isActive = i % 17 != 0});
  }
  return products;
}

// Both runs make the same std::string copy of the bytes and parse it, so only the decoding into
// sales sets them apart.
BENCH_FIGURE("sales.decode", [](bench::Report& r) {
  const QByteArray bytes = salesAnswer(50'000);
  const double floor = bench::medianMs(5, [&] { (void)Json::parse(bytes.toStdString()); });
  const double value = bench::medianMs(5, [&] { (void)SalesApi::decodeSales(Json::parse(bytes.toStdString())); });
  r.ratio(QStringLiteral("decode a 50,000-line sales answer"), value, floor, QStringLiteral("plain nlohmann parse"));
});

BENCH_FIGURE("pos.search", [](bench::Report& r) {
  // The tiles' own faces: without them every glyph comes from a fall-back font.
  AppFonts::load();
  ProductListModel model;
  model.setProducts(catalogue(10'000));
  PosProductFilter filter;
  filter.setSourceModel(&model);
  QListView view;
  presetPosGrid(&view);
  view.setModel(&filter);
  PosTileDelegate delegate(view.viewport(), nullptr, nullptr);
  // The delegate's cell and the view's grid have to be given the same size, 192 x 252, or tiles
  // would be drawn to a different measure than they are laid out in.
  delegate.setCellSize(QSize(192, 252), 12);
  view.setGridSize(QSize(192, 252));
  view.setItemDelegate(&delegate);
  view.resize(1280, 800);
  view.show();
  // Lets the first show and its layout finish, so the timed runs start from a grid already on
  // screen.
  QApplication::processEvents();
  // Typing "mil" letter by letter and then clearing the field. Of the ten product words four
  // contain "m" and two contain "mi" or "mil", so the steps range from narrow results to the whole
  // catalogue, and the median is taken over that mixture.
  const QStringList keystrokes{QStringLiteral("m"), QStringLiteral("mi"), QStringLiteral("mil"), QString()};
  int next = 0;
  const double value = bench::medianMs(40, [&] {
    filter.setSearchText(keystrokes.at(next++ % keystrokes.size()));
    // Both calls do their work at once. Left to itself the view would put off the layout and the
    // painting to a later turn of the event loop, outside the measured time.
    view.doItemsLayout();
    view.viewport()->repaint();
  });
  r.ratio(QStringLiteral("one search keystroke over 10,000 products (filter and grid)"), value, 16.0,
          QStringLiteral("the 16 ms frame"));
});

// Drives the notifier directly, with no service behind it, and times each call by itself so that
// the worst can be reported beside the median. The notifier is declared last, after the directory,
// outbox, API and store it is given pointers to, so these outlive it.
BENCH_FIGURE("sales.addSale", [](bench::Report& r) {
  QTemporaryDir dir;
  RecordOutbox outbox(dir.path());
  ApiService api(std::make_unique<MemorySecretStore>());
  FakeLifecycleSource lifecycle(AppLifecycle::Hidden);
  DataStore store;
  SalesNotifier::Links links;
  links.outbox = &outbox;
  links.signedInUser = [] { return std::optional<QString>(QStringLiteral("u1")); };
  SalesNotifier sales(&store, QStringLiteral("g1"), records::Services{&api, nullptr, &lifecycle}, links,
                      std::chrono::hours(1));
  // The amounts agree with each other: 2 x 60 = 120, 16 % tax on it is 19.20, and the total of
  // 139.20 is paid in full.
  const Sale sample{.customerId = QStringLiteral("walk-in"),
                    .personName = QStringLiteral("Walk-in Customer"),
                    .items = {SaleItem{.productId = QStringLiteral("p1"), .productName = QStringLiteral("Milk"),
                                       .quantity = 2, .unitPrice = 60, .costPrice = 45}},
                    .subtotal = 120,
                    .taxAmount = 19.2,
                    .total = 139.2,
                    .amountPaid = 139.2,
                    .type = SaleType::cash};
  std::vector<double> times;
  times.reserve(1000);
  for (int i = 0; i < 1000; ++i) {
    Sale s = sample;
    // Each sale gets an id of its own, as copies of the sample would otherwise all be the same
    // record. Copying and naming happen outside the timed call.
    s.id = newRecordId();
    times.push_back(bench::timeMs([&] { sales.addSale(s); }));
  }
  // Sorted so that the median can be read from the middle and the worst from the end. With 1,000
  // times the middle index is 500, the upper of the two central values.
  std::sort(times.begin(), times.end());
  r.value(QStringLiteral("addSale with its durable write, median of 1,000"), times[times.size() / 2], QStringLiteral("ms"));
  r.value(QStringLiteral("addSale with its durable write, worst of 1,000"), times.back(), QStringLiteral("ms"));
  sales.dispose();
});

}  // namespace
