// The point of sale's filter against its plain rule: after every step of a session (a
// keystroke, a category chosen, a product changed or the products replaced) the rows
// shown are exactly the products the rule passes, in the products' order. A keystroke
// that narrows the search asks only the products that matched before, and one that
// comes back to a search met before takes that search's answer, so the steps that
// change a product between two keystrokes are the ones that would show a stale answer.
#include "core/utils/async.h"
#include "features/products/presentation/widgets/product_list_model.h"
#include "features/sales/presentation/widgets/pos_product_filter.h"
#include "support/test_main.h"

#include <QAbstractItemModelTester>
#include <QTest>
#include <QThreadPool>

namespace {

Product product(const QString& id, const QString& name, const QString& category, bool active = true) {
  return Product{.id = id,
                 .name = name,
                 .description = {},
                 .category = category,
                 .code = {},
                 .buyingPrice = 80,
                 .sellingPrice = 100,
                 .wholesalePrice = 0,
                 .specialPrice = 0,
                 .taxRate = 16,
                 .quantity = 5,
                 .reorderLevel = 2,
                 .imagePath = std::nullopt,
                 .isActive = active};
}

QList<Product> shelf() {
  return {product("milk", "Milk 500ml", "dairy"),       product("tea", "Camomile Tea", "drinks"),
          product("bread", "Bread", "bakery"),          product("powder", "MILK Powder", "dairy"),
          product("old", "Milk (old)", "dairy", false), product("sugar", "Sugar 1kg", "")};
}

QStringList shownIds(const PosProductFilter& filter) {
  QStringList ids;
  for (int r = 0; r < filter.rowCount(); ++r) ids << filter.index(r, 0).data(ProductListModel::IdRole).toString();
  return ids;
}

QStringList expectedIds(const ProductListModel& model, const QString& search, const std::optional<QString>& category) {
  QStringList ids;
  for (const Product& p : model.products())
    if (shownAtPointOfSale(p, p.name.toLower(), search.toLower(), category)) ids << p.id;
  return ids;
}

// The products with one of them replaced through `change`: the same rows, new values.
QList<Product> changed(const QList<Product>& products, const QString& id, const std::function<void(Product&)>& change) {
  QList<Product> out = products;
  for (Product& p : out)
    if (p.id == id) change(p);
  return out;
}

}  // namespace

class PosProductFilterTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Each step is "search TEXT", "category ID" (or "category" for All), "rename ID NAME",
  // "activate ID", "deactivate ID", "move ID CATEGORY" or "remove ID" (other rows: the
  // model resets).
  void everyStepShowsWhatThePlainRulePasses_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("typed and taken back") << QStringList{"search m",   "search mi", "search mil", "search milk",
                                                         "search mil", "search mi", "search m",   "search "};
    QTest::newRow("in any case") << QStringList{"search M", "search Mi", "search MIL", "search mil", "search MILK"};
    QTest::newRow("a new text that does not narrow") << QStringList{"search milk", "search tea", "search te"};
    QTest::newRow("a name changed to match, then narrowed")
        << QStringList{"search m", "rename bread Mild Bread", "search mi", "search mil"};
    QTest::newRow("a name changed to match nothing, then narrowed")
        << QStringList{"search mi", "rename milk Cheese", "search mil"};
    QTest::newRow("a product switched on, then narrowed") << QStringList{"search mi", "activate old", "search mil"};
    QTest::newRow("a product switched off, then narrowed") << QStringList{"search m", "deactivate milk", "search mi"};
    QTest::newRow("a product moved into the category, then narrowed")
        << QStringList{"category dairy", "search m", "move tea dairy", "search mo"};
    QTest::newRow("a category, then narrowed and widened")
        << QStringList{"category dairy", "search m", "search mil", "category", "search mi", "category bakery"};
    QTest::newRow("products replaced, then narrowed") << QStringList{"search m", "remove tea", "search mi"};
    QTest::newRow("a name changed, then taken back")
        << QStringList{"search m", "search mi", "rename bread Malt Bread", "search m", "search "};
    QTest::newRow("a product switched off, then taken back")
        << QStringList{"search mi", "search mil", "deactivate powder", "search mi"};
    QTest::newRow("a category chosen again after a change")
        << QStringList{"category dairy", "category", "move sugar dairy", "category dairy"};
    QTest::newRow("changed while nothing is searched")
        << QStringList{"rename sugar Milk Sugar", "search m", "search mi"};
  }
  void everyStepShowsWhatThePlainRulePasses() {
    QFETCH(QStringList, steps);
    ProductListModel model;
    model.setProducts(shelf());
    PosProductFilter filter;
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
    filter.setSourceModel(&model);
    QString search;
    std::optional<QString> category;
    QCOMPARE(shownIds(filter), expectedIds(model, search, category));
    for (const QString& step : steps) {
      const QString verb = step.section(u' ', 0, 0);
      const QString id = step.section(u' ', 1, 1);
      const QString rest = step.section(u' ', 2);
      if (verb == u"search") {
        search = step.section(u' ', 1);
        filter.setSearchText(search);
      } else if (verb == u"category") {
        category = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        filter.setCategory(category);
      } else if (verb == u"rename") {
        model.setProducts(changed(model.products(), id, [&](Product& p) { p.name = rest; }));
      } else if (verb == u"activate" || verb == u"deactivate") {
        model.setProducts(changed(model.products(), id, [&](Product& p) { p.isActive = verb == u"activate"; }));
      } else if (verb == u"move") {
        model.setProducts(changed(model.products(), id, [&](Product& p) { p.category = rest; }));
      } else if (verb == u"remove") {
        QList<Product> left = model.products();
        left.removeIf([&](const Product& p) { return p.id == id; });
        model.setProducts(left);
      } else {
        QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
      }
      QCOMPARE(shownIds(filter), expectedIds(model, search, category));
    }
  }

  // A long list's lower-case names are made after its rows are set: a search that comes
  // first makes them itself, and names a worker made for a list replaced meanwhile are
  // never taken for the new one.
  void aLongListsNamesAreItsOwnWhenTheyCome() {
    const auto many = [](const QString& word) {
      QList<Product> list;
      for (int i = 0; i < ProductListModel::kNamesOnWorker; ++i)
        list << product(word + QString::number(i), word + QStringLiteral(" No. ") + QString::number(i), "dairy");
      return list;
    };
    ProductListModel model;
    PosProductFilter filter;
    filter.setSourceModel(&model);
    model.setProducts(many(QStringLiteral("Alpha")));
    filter.setSearchText(QStringLiteral("ALPHA NO. 7"));  // before any worker
    QCOMPARE(shownIds(filter), expectedIds(model, QStringLiteral("ALPHA NO. 7"), std::nullopt));
    filter.setSearchText(QString());
    model.setProducts(many(QStringLiteral("Beta")));
    QCoreApplication::processEvents();                 // the Beta names go to a worker...
    model.setProducts(many(QStringLiteral("Gamma")));  // ...and Gamma comes before they do
    QTRY_VERIFY(async::workers()->activeThreadCount() == 0);
    QTest::qWait(50);  // the answers delivered
    filter.setSearchText(QStringLiteral("gamma no. 1"));
    QCOMPARE(shownIds(filter), expectedIds(model, QStringLiteral("gamma no. 1"), std::nullopt));
    QCOMPARE(model.data(model.index(0), ProductListModel::LowerNameRole).toString(), QStringLiteral("gamma no. 0"));
  }
};

VARNOK_TEST_MAIN(PosProductFilterTest)
#include "pos_product_filter_test.moc"
