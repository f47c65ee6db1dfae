// The point of sale's figures: reading a large sales answer, one search keystroke over a
// large catalogue, and recording a sale with its write to disk.
#include "bench/bench.h"

#include "features/sales/services/sales_api.h"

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

BENCH_FIGURE("sales.decode", [](bench::Report& r) {
  const QByteArray bytes = salesAnswer(50'000);
  const double floor = bench::medianMs(5, [&] { (void)Json::parse(bytes.toStdString()); });
  const double value = bench::medianMs(5, [&] { (void)SalesApi::decodeSales(Json::parse(bytes.toStdString())); });
  r.ratio(QStringLiteral("decode a 50,000-line sales answer"), value, floor, QStringLiteral("plain nlohmann parse"));
});

}  // namespace
