// The dashboard's figures against the real varnok-service: a sale rung up with tax at
// the till raises the service's day, week and month by what the till charged, so the
// dashboard's "Today's Revenue" (the service's day) and the sales report for Today count
// the same day's revenue.
#include "core/services/outbox_sender.h"
#include "core/utils/date_period.h"
#include "core/utils/money.h"
#include "features/reports/services/report_figures.h"
#include "features/sales/providers/sales_provider.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QSignalSpy>

class DashboardFiguresE2eTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void aTaxedSaleCountsWhatTheTillChargedOnTheDashboardAndInTheReport() {
    ServiceFixture service;
    QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
    ServiceSession s(service, ServiceFixture::demoEmail());
    QVERIFY(s.activate(ServiceFixture::businessGroupName()));
    auto& sales = s.hold(salesProvider);
    ServiceClient client(service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const auto summary = [&] {
      return client.send("GET", QStringLiteral("/groups/") + s.activeGroupId() + QStringLiteral("/dashboard"), nullptr,
                         token)
          .json["dashboard"];
    };
    const QDate day = QDate::currentDate();
    const Json before = summary();

    // 60 with tax at 16 %, as the cart charges it.
    sales.addSale(Sale{.customerId = QStringLiteral("walk-in"),
                       .personName = QStringLiteral("Walk-in Customer"),
                       .items = {SaleItem{.productId = QStringLiteral("p-milk"), .productName = QStringLiteral("Milk"),
                                          .quantity = 1, .unitPrice = 60, .costPrice = 45}},
                       .subtotal = 60,
                       .taxAmount = 9.6,
                       .total = 69.6,
                       .amountPaid = 69.6,
                       .type = SaleType::cash});
    auto& sender = s.container->read(outboxSenderProvider);
    QSignalSpy idle(&sender, &OutboxSender::idle);
    sender.kick();
    QTRY_VERIFY_WITH_TIMEOUT(idle.count() > 0 && !sender.isSending(), 20000);
    QCOMPARE(s.outbox.pending(s.api.user()->id, s.activeGroupId()).size(), 0);
    const Json after = summary();
    QCoro::waitFor(sales.refresh());
    const QDateTime now = QDateTime::currentDateTime();
    if (now.date() != day) QSKIP("the day changed during the test");
    for (const char* period : {"today", "week", "month"})
      QCOMPARE(after[period]["total"].get<double>(), money::roundCents(before[period]["total"].get<double>() + 69.6));

    // The same day as the reports and the till count it, from the service's records.
    const SalesFigures report = reportfigures::sales(sales.state(), *dateperiod::preset(QStringLiteral("today"), now));
    QCOMPARE(after["today"]["total"].get<double>(), report.revenue);
  }
};

VARNOK_TEST_MAIN(DashboardFiguresE2eTest)
#include "dashboard_figures_e2e_test.moc"
