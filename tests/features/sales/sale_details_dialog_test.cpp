// The sale details: the figures it shows for sales from the service, from this device and
// from each caller, and the two receipt previews it opens over itself.
#include "sales_history_harness.h"

#include "core/widgets/paper_size_tile.h"
#include "core/widgets/print_dialog.h"
#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "support/test_main.h"

#include <QLabel>
#include <QPushButton>

using namespace saleshistorytest;

// The data table below stores its cells through Qt's metatype system, so the optional needs this
// declaration at global scope, ahead of its use in addColumn and QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Returns a marker for a missing label, so an absent row can be expected like any other value and
// an unexpected absence fails the comparison instead of dereferencing null. The search is
// recursive and also finds hidden labels, so the marker means that no such label exists, not that
// it is out of sight.
QString text(QWidget* root, const QString& name) {
  auto* l = root->findChild<QLabel*>(name);
  return l ? l->text() : QStringLiteral("<none>");
}

// Gives the object name of the first tile found selected, or an empty string when none is, which
// then fails the comparison with a tile name. A second selected tile would go unnoticed.
QString selectedTile(PrintDialog* d) {
  for (auto* tile : d->findChildren<PaperSizeTile*>())
    if (tile->isSelected()) return tile->objectName();
  return {};
}

}  // namespace

class SaleDetailsDialogTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A failure here makes Qt Test skip the test functions, so no dialog is checked without its
  // fonts.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void itShowsTheFiguresOfTheSale_data() {
    QTest::addColumn<double>("taxRate");
    QTest::addColumn<double>("tax");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<bool>("credit");
    QTest::addColumn<QString>("person");
    QTest::addColumn<std::optional<double>>("currentDebt");
    QTest::addColumn<QString>("taxLabel");
    QTest::addColumn<QString>("balance");  // "<none>": no row
    // The label follows the rate while the amount follows the stored tax: 16% is shown beside a
    // tax of 0, not 80 worked out from 500.
    QTest::newRow("a fetched sale: rate 0.16, no tax") << 0.16 << 0.0 << 500.0 << 500.0 << false << "Achieng"
                                                       << std::optional<double>(0.0) << "Tax (16%)" << "<none>";
    QTest::newRow("tax switched off") << 0.0 << 0.0 << 500.0 << 500.0 << false << "Achieng"
                                      << std::optional<double>() << "Tax (0%)" << "<none>";
    // Here the tax is part of the total: 500 + 80 = 580. The empty person must come out as
    // Walk-in.
    QTest::newRow("a local sale with tax") << 0.16 << 80.0 << 580.0 << 580.0 << false << ""
                                           << std::optional<double>() << "Tax (16%)" << "<none>";
    // A debt that is given wins over the sale's own shortfall: 5,000 is shown, not 500 - 0 = 500.
    QTest::newRow("credit, customer owes more") << 0.16 << 0.0 << 500.0 << 0.0 << true << "Bob"
                                                << std::optional<double>(5000.0) << "Tax (16%)" << "KSh 5,000.00";
    // With an empty optional the balance comes from the sale itself: 500 - 120 = 380.
    QTest::newRow("credit, no debt given") << 0.16 << 0.0 << 500.0 << 120.0 << true << "Bob"
                                           << std::optional<double>() << "Tax (16%)" << "KSh 380.00";
    // A debt of 0 is not the same as no debt given: it removes the row even though this sale has
    // 500 unpaid.
    QTest::newRow("credit, debt cleared") << 0.16 << 0.0 << 500.0 << 0.0 << true << "Bob"
                                          << std::optional<double>(0.0) << "Tax (16%)" << "<none>";
  }
  void itShowsTheFiguresOfTheSale() {
    QFETCH(double, taxRate);
    QFETCH(double, tax);
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(bool, credit);
    QFETCH(QString, person);
    QFETCH(std::optional<double>, currentDebt);
    QFETCH(QString, taxLabel);
    QFETCH(QString, balance);
    Harness s;
    // The helper gets the amount before tax, for example 580 - 80 = 500, which is also the total
    // expected on the first line.
    Sale sale = localSale(QStringLiteral("d1"), person, total - tax, credit ? SaleType::credit : SaleType::cash);
    // Priced at zero, this second line adds units without adding money. The heading counts units
    // rather than lines, so 3 here and 1 on the first line make 4.
    sale.items.append(SaleItem{.productId = QStringLiteral("p2"), .productName = QStringLiteral("Milk 500ml"),
                               .quantity = 3, .unitPrice = 0, .costPrice = 0});
    sale.taxRate = taxRate;
    sale.taxAmount = tax;
    sale.total = total;
    sale.amountPaid = paid;
    SaleDetailsDialog d(*s.container, sale, currentDebt);
    QCOMPARE(text(&d, "saleCustomer"), person.isEmpty() ? QStringLiteral("Walk-in") : person);
    QCOMPARE(text(&d, "saleType"), credit ? QStringLiteral("CREDIT") : QStringLiteral("CASH"));
    QCOMPARE(text(&d, "saleItemsHeading"), QStringLiteral("Items (4)"));
    QCOMPARE(text(&d, "saleLine0Name"), QStringLiteral("Sugar 1kg"));
    QCOMPARE(text(&d, "saleLine1Qty"), QStringLiteral("3"));
    QCOMPARE(text(&d, "saleLine0Total"), Formatters::currency(total - tax));
    QCOMPARE(text(&d, "saleSubtotal"), Formatters::currency(sale.subtotal));
    QCOMPARE(text(&d, "saleTaxLabel"), taxLabel);
    QCOMPARE(text(&d, "saleTax"), Formatters::currency(tax));
    QCOMPARE(text(&d, "saleTotal"), Formatters::currency(total));
    QCOMPARE(text(&d, "salePaid"), Formatters::currency(paid));
    QCOMPARE(text(&d, "saleBalanceDue"), balance);
    // This sale was never queued, unlike the one in the next test, so no delivery note may appear.
    QCOMPARE(text(&d, "saleDeliveryNote"), QStringLiteral("<none>"));
  }

  void aSaleWaitingToBeSentSaysSo() {
    Harness s;
    const Sale sale = localSale(QStringLiteral("w1"), QStringLiteral("Wairimu"), 400, SaleType::cash);
    // Queued before the dialog is built, so the waiting state is already there when the dialog
    // reads it.
    s.queue(sale);
    SaleDetailsDialog d(*s.container, sale);
    QCOMPARE(text(&d, "saleDeliveryNote"), QStringLiteral("Waiting to be sent"));
  }

  void thePreviewsOpenThePrintDialogOnA4AndOnThermalForTheSameSale_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tile");
    QTest::newRow("A4") << "a4PreviewButton" << "paperSizeTile_a4";
    QTest::newRow("Thermal") << "thermalPreviewButton" << "paperSizeTile_thermal58";
  }
  void thePreviewsOpenThePrintDialogOnA4AndOnThermalForTheSameSale() {
    QFETCH(QString, button);
    QFETCH(QString, tile);
    Harness s;
    Sale sale = localSale(QStringLiteral("1a2b3c4d-0000-4000-8000-000000000009"), QStringLiteral("Achieng"), 150,
                          SaleType::cash);
    // The task is started and not awaited, so the test can go on to use the dialog while it is
    // still open.
    async::start(SaleDetailsDialog::show(s.window.get(), *s.container, sale), QStringLiteral("Sale details"));
    auto* details = s.visible<SaleDetailsDialog>();
    QVERIFY(details);
    QTest::mouseClick(s.find<QPushButton>(button), Qt::LeftButton);
    auto* print = s.visible<PrintDialog>();
    QVERIFY(print);
    QCOMPARE(selectedTile(print), tile);
    QCOMPARE(print->findChild<QLabel*>(QStringLiteral("printDialogTitle"))->text(), QStringLiteral("Print Receipt"));
    // The file name carries the first eight characters of the sale's id, which ties the preview to
    // the same sale; letter case is ignored.
    QVERIFY(print->safePdfFileName().contains(QStringLiteral("_receipt_1A2B3C4D"), Qt::CaseInsensitive));
    QVERIFY(details->isVisible());  // stays open beneath
  }
};

VARNOK_TEST_MAIN(SaleDetailsDialogTest)
#include "sale_details_dialog_test.moc"
