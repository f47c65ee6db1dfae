// Money figures are shown whole or not at all: the fit (smaller, then two lines, then
// withheld), the label that draws it, and every painted list row that shows an amount,
// wide and narrow, in both themes.
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "features/customers/presentation/widgets/customer_list_model.h"
#include "features/customers/presentation/widgets/customer_row_delegate.h"
#include "features/expenses/presentation/widgets/money_entry_delegate.h"
#include "features/expenses/presentation/widgets/money_entry_list_model.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/products/presentation/widgets/product_tile_delegate.h"
#include "features/sales/presentation/widgets/pos_product_filter.h"
#include "features/sales/presentation/widgets/pos_tile_delegate.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/sales/presentation/widgets/sale_tile_delegate.h"
#include "features/stock/presentation/widgets/stock_line_model.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/money_text.h"
#include "support/painted_text.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QHBoxLayout>
#include <QListView>


namespace {

// The amount behind the rows and labels here, long enough to strain the room they have. Two tests
// measure it directly, through moneytext::fit and through a MoneyLabel in a narrowing row. The
// third puts it in a list built by makeList, paints the row, and looks for the figures that list
// promises. The expected text comes from Formatters::currency, the same call that fills the
// labels, so a change of format does not upset the tests.
constexpr double kHuge = 9'876'543'210.0;

QFont bold(int pixels) { return AppFonts::font(pixels, QFont::Bold); }

// One painted list: its model with one row of a ten-digit amount, its delegate, and the
// figures that row must show whole.
struct PaintedList {
  // Plain pointers, because the view passed to the builder is the parent of the model and the
  // delegate and deletes them. The model is the one the view must be given, which for the point of
  // sale is the filter and not its source.
  QAbstractItemModel* model;
  QAbstractItemDelegate* delegate;
  QStringList figures;
};

// One item at the full price with no tax, so the subtotal and the total agree. Nothing is paid on
// this credit sale, and the one figure expected is the total.
PaintedList salesList(QListView* view) {
  auto* model = new SaleListModel(view);
  model->setSales({Sale{.id = QStringLiteral("s1"),
                        .customerId = QStringLiteral("k1"),
                        .personName = QStringLiteral("Wanjiru Kamau"),
                        .items = {SaleItem{.productId = QStringLiteral("p1"),
                                           .productName = QStringLiteral("Unga"),
                                           .quantity = 1,
                                           .unitPrice = kHuge,
                                           .costPrice = 1}},
                        .subtotal = kHuge,
                        .taxAmount = 0,
                        .total = kHuge,
                        .amountPaid = 0,
                        .type = SaleType::credit}});
  return {model, new SaleTileDelegate(true, nullptr, view), {Formatters::currency(kHuge)}};
}

// The debt is the figure looked for; the credit limit of 1000 is not.
PaintedList customersList(QListView* view) {
  auto* model = new CustomerListModel(view);
  model->setCustomers({Customer{.id = QStringLiteral("k1"),
                                .name = QStringLiteral("Wanjiru Kamau"),
                                .phone = QStringLiteral("0712 345 678"),
                                .email = std::nullopt,
                                .address = std::nullopt,
                                .creditLimit = 1000,
                                .totalDebt = kHuge,
                                .notes = std::nullopt}});
  return {model, new CustomerRowDelegate(view), {Formatters::currency(kHuge)}};
}

// A product whose cost and selling price are ten digits long.
Product hugeProduct() {
  return Product{.id = QStringLiteral("p1"),
                 .name = QStringLiteral("Unga Jogoo 2kg"),
                 .description = {},
                 .category = QStringLiteral("c1"),
                 .code = {},
                 .buyingPrice = kHuge,
                 .sellingPrice = kHuge,
                 .wholesalePrice = 0,
                 .specialPrice = 0,
                 .taxRate = 16,
                 .quantity = 4,
                 .reorderLevel = 2,
                 .imagePath = std::nullopt};
}

PaintedList productsList(QListView* view) {
  auto* model = new ProductListModel(view);
  model->setProducts({hugeProduct()});
  // Cost and selling price are the same number, so the prefix is what tells the two expected
  // figures apart.
  return {model,
          new ProductTileDelegate(view, nullptr, view),
          {Formatters::currency(kHuge), QStringLiteral("Cost: ") + Formatters::currency(kHuge)}};
}

// The point of sale's grid at its narrowest card, where a ten-digit price has the least room.
PaintedList posGrid(QListView* view) {
  // The product reaches the view through the filter, so it must pass the filter for row 0 to
  // exist.
  auto* products = new ProductListModel(view);
  products->setProducts({hugeProduct()});
  auto* filter = new PosProductFilter(view);
  filter->setSourceModel(products);
  auto* delegate = new PosTileDelegate(view->viewport(), nullptr, nullptr, view);
  const int width = PosTileDelegate::kMinCardWidth;
  // The card is a third taller than it is wide: a width of 150 would give a height of 200.
  const QSize cell(width, int(width / 0.75));
  delegate->setCellSize(cell, 0);
  presetPosGrid(view);
  // The grid gets the same cell as the delegate, so the card is laid out at the size it is painted
  // for. The size is fixed, so a wider view does not make the card roomier.
  view->setGridSize(cell);
  return {filter, delegate, {Formatters::currency(kHuge)}};
}

// This row takes its amount as finished text, where the other models are given the number.
PaintedList expensesList(QListView* view) {
  auto* model = new MoneyEntryListModel(view);
  model->setRows({MoneyEntryRow{.id = QStringLiteral("e1"),
                                .icon = AppIcons::line(0xF0A2),
                                .title = QStringLiteral("Rent"),
                                .subtitle = QStringLiteral("Rent - 05 Mar 2024"),
                                .amount = Formatters::currency(kHuge),
                                .tone = AppColors::red,
                                .status = {},
                                .refused = false}});
  return {model, new MoneyEntryDelegate(view), {Formatters::currency(kHuge)}};
}

// Both prices are the same, so the expected figure matches whichever of them the row shows. The
// quantity of 50 times the price, 493,827,160,500, is not looked for.
PaintedList stockList(QListView* view) {
  auto* model = new StockLineModel(StockDirection::In, view);
  model->setLines({stockline::Fields{.id = QStringLiteral("l1"),
                                     .name = QStringLiteral("Sugar"),
                                     .measuringUnit = QStringLiteral("kg"),
                                     .buyingPrice = kHuge,
                                     .unitPrice = kHuge,
                                     .quantity = 50,
                                     .date = 1'700'000'000'000}});
  return {model, new StockLineDelegate(StockDirection::In, view), {Formatters::currency(kHuge)}};
}

PaintedList makeList(const QString& name, QListView* view) {
  if (name == QLatin1String("sales")) return salesList(view);
  if (name == QLatin1String("customers")) return customersList(view);
  if (name == QLatin1String("products")) return productsList(view);
  if (name == QLatin1String("expenses")) return expensesList(view);
  if (name == QLatin1String("pos")) return posGrid(view);
  // Reached for "stock", and for a name not listed above; a new list needs its own line here, or
  // its rows would test stock again.
  return stockList(view);
}

}  // namespace

class MoneyTextTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  // Runs after each row of a table, so a dark row does not leave its theme to the next one.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void aFigureShrinksThenWrapsThenIsWithheld_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<int>("lines");  // 0: withheld
    QTest::addColumn<bool>("smaller");
    const QFontMetrics full(bold(18));
    const QString figure = Formatters::currency(kHuge);
    // The rooms are measured from the loaded font and not written as fixed numbers. One width is
    // what the figure needs at the 18 pixels asked for, the other what it needs at the smallest
    // size allowed, so each row stays just above or below a limit if the font changes.
    const int whole = full.horizontalAdvance(figure);
    const int floorWide = QFontMetrics(bold(moneytext::kFloorPixels)).horizontalAdvance(figure);
    QTest::newRow("room to spare: as asked") << QSize(whole + 40, 24) << 1 << false;
    QTest::newRow("a little short: smaller") << QSize(whole - 30, 24) << 1 << true;
    // Ten pixels too narrow for one line even at the smallest size. With 60 pixels of height the
    // figure may break in two; with 14, in the next row, there is no second line to go to.
    QTest::newRow("short of the floor, tall: two lines") << QSize(floorWide - 10, 60) << 2 << false;
    QTest::newRow("short of the floor, one line high: withheld") << QSize(floorWide - 10, 14) << 0 << false;
    // Here height is plentiful, but 20 pixels cannot hold the longer part of a broken figure
    // either.
    QTest::newRow("no room at all: withheld") << QSize(20, 200) << 0 << false;
  }
  void aFigureShrinksThenWrapsThenIsWithheld() {
    QFETCH(QSize, room);
    QFETCH(int, lines);
    QFETCH(bool, smaller);
    const QString figure = Formatters::currency(kHuge);
    const moneytext::Fit fit = moneytext::fit(figure, bold(18), room);
    QCOMPARE(fit.lines.size(), lines);
    // A withheld figure has no lines, so there is nothing left to measure.
    if (lines == 0) return;
    // A break may fall only at a space, since putting one space back between the lines must
    // restore the figure exactly.
    QCOMPARE(fit.lines.join(QLatin1Char(' ')), figure);  // every character, none elided
    QVERIFY(fit.width() <= room.width());
    if (smaller) QVERIFY(fit.font.pixelSize() < 18 && fit.font.pixelSize() >= moneytext::kFloorPixels);
    else if (lines == 1) QCOMPARE(fit.font.pixelSize(), 18);
    if (lines == 2) {
      const QFontMetrics metrics(fit.font);
      // The first line takes the font's height and the second adds one line spacing: with 20 and
      // 21 pixels, two lines need 41.
      QVERIFY(metrics.height() + metrics.lineSpacing() <= room.height());
    }
  }

  // A label in a row beside a name that takes the rest: however narrow the row, the
  // label draws its whole figure inside itself, or nothing.
  void aMoneyLabelDrawsItsWholeFigureAtEveryWidth_data() {
    QTest::addColumn<int>("width");
    for (int w : {1280, 420, 300, 200, 120, 60}) QTest::addRow("%d", w) << w;
  }
  void aMoneyLabelDrawsItsWholeFigureAtEveryWidth() {
    QFETCH(int, width);
    QWidget row;
    row.setObjectName(QStringLiteral("row"));
    auto* layout = new QHBoxLayout(&row);
    auto* name = new QLabel(QStringLiteral("Revenue"), &row);
    name->setMinimumWidth(0);
    // The name asks for no width of its own, can shrink to nothing and takes what is spare, so it
    // never forces the figure into less room than the row can give.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(name, 1);
    auto* figure = new MoneyLabel(Formatters::currency(kHuge), &row);
    figure->setObjectName(QStringLiteral("figure"));
    figure->setFont(bold(18));
    layout->addWidget(figure);
    row.resize(width, 80);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // The text stays the whole figure even when the label is too narrow to draw it; only the
    // painting is withheld.
    QCOMPARE(figure->text(), Formatters::currency(kHuge));
    QCOMPARE(paintedtext::cutMoneyLabels(&row), QStringList());
    // What it paints is what its fit says.
    paintedtext::Recorder recorder(figure->size());
    figure->render(&recorder);
    const moneytext::Fit fit = figure->currentFit();
    QStringList drawn;
    for (const auto& d : recorder.drawn()) drawn << d.text;
    // The recorder keeps the strings as they are painted, in order. For a withheld figure both
    // lists are empty, so drawing nothing passes as well.
    QCOMPARE(drawn, fit.lines);
  }

  void everyPaintedAmountIsShownWhole_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    // Six lists at two widths in two themes make 24 rows.
    for (const char* name : {"sales", "customers", "products", "expenses", "stock", "pos"})
      for (int width : {1280, 420})
        for (bool dark : {false, true})
          QTest::addRow("%s %d %s", name, width, dark ? "dark" : "light") << QString::fromLatin1(name) << width << dark;
  }
  void everyPaintedAmountIsShownWhole() {
    QFETCH(QString, list);
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    QListView view;
    // The common settings come first, because posGrid puts its own on top of them inside makeList.
    presetList(&view, {});
    const PaintedList painted = makeList(list, &view);
    // Neither this call nor setItemDelegate takes ownership, so it is the parent given in the
    // builders that frees both.
    view.setModel(painted.model);
    view.setItemDelegate(painted.delegate);
    // The list of a window that wide, inside the page's padding.
    view.resize(width - 32, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex row = painted.model->index(0, 0);
    const QList<paintedtext::Drawn> drawn = paintedtext::paintRow(&view, row);
    for (const QString& figure : painted.figures) {
      // The check is given the row's rectangle as well as the text, and answers with a description
      // of the problem, empty when there is none; that description becomes the failure message.
      const QString problem = paintedtext::checkWhole(drawn, figure, view.visualRect(row));
      QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // The row's name makes the picture's name: "sales 1280 dark" becomes "money-sales-1280-dark".
    testenv::saveShot(&view,
                      QStringLiteral("money-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')));
  }
};

VARNOK_TEST_MAIN(MoneyTextTest)
#include "money_text_test.moc"
