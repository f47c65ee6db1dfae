#pragma once
// The reports screen in a window of its own over a scripted service. Without a group
// (the default) nothing is fetched and the views read the store's lists; with one
// ("g1", named as given) the local lists start from fresh empty caches, products stay
// local, so the only requests are the group reports, each answered by whatever is
// queued (reportsAnswer() serves both kinds).
#include "core/providers/group_provider.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_navigator.h"
#include "data/models/business_group.h"
#include "features/products/providers/products_provider.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/reports/presentation/widgets/card_report_view.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"
#include "support/settle.h"

#include <QTest>

#include <memory>

namespace reportstest {

inline Json saleLine(const char* id, const char* name, double price, qint64 quantity, qint64 dateMs) {
  return Json{{"id", id}, {"name", name}, {"unit_price", price}, {"quantity", quantity}, {"date", dateMs}};
}

// A body both group report readers take: cash and credit lines, stock in and out.
inline Json reportsAnswer(Json cash = Json::array(), Json credit = Json::array(), Json stockIn = Json::array()) {
  return Json{{"cashSales", std::move(cash)},
              {"creditSales", std::move(credit)},
              {"stockIn", std::move(stockIn)},
              {"stockOut", Json::array()}};
}

inline const QByteArray kSalesPath = "/groups/g1/reports/sales";
inline const QByteArray kStockPath = "/groups/g1/reports/stock";

class Harness {
 public:
  explicit Harness(QSize size = QSize(1280, 800), std::optional<QString> groupName = std::nullopt) {
    std::shared_ptr<const BusinessGroup> group;
    if (groupName) {
      BusinessGroup g;
      g.id = QStringLiteral("g1");
      g.name = *groupName;
      group = std::make_shared<const BusinessGroup>(g);
      h.seedCache(QStringLiteral("sales"), QStringLiteral("g1"), Json{{"sales", Json::array()}});
      h.seedCache(QStringLiteral("customers"), QStringLiteral("g1"), Json{{"customers", Json::array()}});
      h.seedCache(QStringLiteral("expenses"), QStringLiteral("g1"), Json{{"expenses", Json::array()}});
      h.seedCache(QStringLiteral("income"), QStringLiteral("g1"), Json{{"incomes", Json::array()}});
    }
    container =
        h.container(std::chrono::hours(1), {activeGroupProvider.overrideWith([group](state::Ref&) { return group; }),
                                            productsProvider.overrideWith([this](state::Ref& ref) {
                                              return std::make_unique<ProductsNotifier>(&h.store, std::nullopt,
                                                                                        records::servicesOf(ref));
                                            })});
    RecordHarness::setGroup(*container, groupName ? std::optional<QString>(QStringLiteral("g1")) : std::nullopt);
    window = std::make_unique<AppNavigator>();
    window->resize(size);
    window->show();
  }
  ~Harness() {
    window.reset();
    container.reset();
  }

  ReportsScreen* open() {
    auto* screen = new ReportsScreen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    if (!testenv::whole(screen)) qFatal("the reports screen did not come together");
    return screen;
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }
  // The report shown now, once its figures are on screen.
  CardReportView* cardReport(ReportsScreen* screen) const {
    auto* view = qobject_cast<CardReportView*>(screen->currentReport());
    if (view) (void)QTest::qWaitFor([view] { return !view->computing(); });
    return view;
  }
  [[nodiscard]] int requests(const QByteArray& path) const { return h.fake.count("GET", path); }

  RecordHarness h;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
};

}  // namespace reportstest
