/*
 * Fills the demo shop with generated products, customers, sales and money entries inside one
 * transaction. Ids, names and costs are computed from a record's index, so the sales step can
 * refer to a product or customer without reading it back; it must therefore be given the same
 * counts as the steps that made them. One number generator passes through all four steps, so their
 * order, and the order of draws inside them, decides each drawn value.
 */
#include "demo_scale.h"

#include "database.h"
#include "demo_seed.h"
#include "product_records.h"
#include "sale_records.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <algorithm>

namespace service {

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

const char* const kGoods[] = {"Maize flour", "Tea leaves", "Bar soap", "Rice", "Milk", "Bread", "Sugar",
                              "Wheat flour", "Juice", "Salt", "Beans", "Cooking oil", "Candles", "Pens",
                              "Exercise book", "Phone cable", "Matches", "Toothpaste", "Biscuits", "Eggs"};
const char* const kSizes[] = {"250 g", "500 g", "1 kg", "2 kg", "5 kg", "1 l", "2 l", "single", "pack of 6", "pack of 12"};
const char* const kFirstNames[] = {"Amina", "Brian", "Cynthia", "David", "Esther", "Felix", "Grace", "Hassan",
                                   "Irene", "James", "Kevin", "Lilian", "Moses", "Nancy", "Otieno", "Purity"};
const char* const kLastNames[] = {"Wanjiru", "Ochieng", "Mutua", "Akinyi", "Kamau", "Chebet", "Njoroge",
                                  "Wambui", "Kiprop", "Atieno", "Mwangi", "Omondi"};
const char* const kExpenseNames[] = {"Boda boda delivery", "Electricity tokens", "Carrier bags", "Water bill",
                                     "Matatu fare to the wholesaler", "Cleaning supplies", "Internet bundle",
                                     "Shop assistant wages", "Receipt rolls", "Repairs"};
const char* const kIncomeNames[] = {"Sales for the day", "M-Pesa agent commission", "Delivery service",
                                    "Phone charging service", "Refund from a supplier"};
// Runs parallel to kIncomeNames: the same index picks the name and its source, so both need the
// same length and order. Index 0, the daily sales, has no source.
const char* const kIncomeSources[] = {nullptr, "Commission", "Services", "Services", "Refund"};

template <class T, std::size_t N>
constexpr quint32 countOf(const T (&)[N]) {
  return quint32(N);
}

// The same records on every run.
class Dice {
 public:
  // Gives 0 to bound - 1; bound must not be 0. The unsigned arithmetic wraps, and the low 8 bits
  // are dropped because they repeat soonest in a generator of this kind. From 21 the first step
  // gives 1048859248, shifted 4097106, so dice(400) is 306.
  quint32 operator()(quint32 bound) {
    m_seed = m_seed * 1664525u + 1013904223u;
    return (m_seed >> 8) % bound;
  }

 private:
  quint32 m_seed = 21;
};

QString id(const char* kind, int n) { return QStringLiteral("scale-%1-%2").arg(QLatin1String(kind)).arg(n); }

// The size moves on once all 20 goods have had it: 25 gives goods 5 and size 1, "Bread 500 g
// (25)". The pairs repeat after 200 products, and the index keeps the names apart.
QString productName(int i) {
  return QStringLiteral("%1 %2 (%3)")
      .arg(QLatin1String(kGoods[i % countOf(kGoods)]), QLatin1String(kSizes[(i / 20) % countOf(kSizes)]))
      .arg(i);
}

// Whole amounts from 20 to 519; product 14 costs 20 + 518 % 500 = 38. seedProducts() and
// seedSales() both call this, so a sale line carries the cost its product was given.
double productCost(int i) { return 20 + (i * 37) % 500; }

QString customerName(int i) {
  return QStringLiteral("%1 %2 %3")
      .arg(QLatin1String(kFirstNames[i % countOf(kFirstNames)]), QLatin1String(kLastNames[(i / 16) % countOf(kLastNames)]))
      .arg(i);
}

// How many of each record the shop gets.
struct Sizes {
  int products;
  int saleLines;
  int customers;
  int moneyEntries;
};

void seedProducts(Database& db, const QString& groupId, qint64 now, const Sizes& sizes, Dice& dice) {
  for (int i = 0; i < sizes.products; ++i) {
    products::Record r;
    r.id = id("product", i);
    r.name = productName(i);
    // Padded to five digits, so 42 becomes SC00042. At the largest factor the last index is 99999,
    // which still fits.
    r.code = QStringLiteral("SC%1").arg(i, 5, 10, QChar(u'0'));
    r.category = QLatin1String(kGoods[i % countOf(kGoods)]);
    r.buyingPrice = productCost(i);
    // seedSales() repeats this 1.25 markup; change both together, or the sales will no longer
    // match the shelf price.
    r.unitPrice = sales::roundCents(r.buyingPrice * 1.25);
    r.wholesalePrice = sales::roundCents(r.unitPrice * 0.95);
    // Enough on the shelf that a year of sales leaves most products in stock.
    r.availableStock = i % 50 == 0 ? 0 : 40 + qint64(dice(400));
    r.reorderLevel = 10;
    // Product 0 is dated 400 days back, product 399 one day back, and product 400 starts over at
    // 400.
    r.date = now - qint64(400 - i % 400) * kDayMs;
    (void)products::insert(db, groupId, r);
  }
}

void seedCustomers(Database& db, const QString& groupId, qint64 now, const Sizes& sizes, Dice& dice) {
  for (int i = 0; i < sizes.customers; ++i) {
    const QString name = customerName(i);
    // The balance starts at 0 and is left for the credit sales to raise. The limit is a whole
    // thousand from 1000 to 20000. Values in braces are evaluated left to right, so the limit is
    // drawn before the creation date on each run.
    db.exec(QStringLiteral("INSERT INTO customers (id, group_id, name, phone, email, address, balance, credit_limit, "
                           "notes, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, 1, ?)"),
            {id("customer", i), groupId, name, QStringLiteral("07%1").arg(10000000 + i), QVariant(),
             QStringLiteral("Nairobi"), double(1000 * (1 + dice(20))), QVariant(), now - qint64(dice(365)) * kDayMs});
  }
}

void seedSales(Database& db, const QString& groupId, const QString& cashierId, qint64 now, const Sizes& sizes,
               Dice& dice) {
  int lines = 0;
  // Counts sales, not lines, and sets the day: sale 0 is dated today, sale 364 is 364 days back,
  // and sale 365 is today again.
  int n = 0;
  while (lines < sizes.saleLines) {
    sales::NewSale sale;
    // Cuts the last sale so the total comes out exact: with 2 lines left, a draw of 5 becomes 2.
    const int count = std::min(1 + int(dice(5)), sizes.saleLines - lines);
    for (int l = 0; l < count; ++l) {
      // The same product can come up twice in one sale and then stands on two lines.
      const int p = int(dice(quint32(sizes.products)));
      const double cost = productCost(p);
      sale.lines.append({id("product", p), productName(p), sales::roundCents(cost * 1.25), cost, 1 + qint64(dice(3))});
    }
    lines += count;
    sale.isCredit = dice(8) == 0;
    if (sale.isCredit) {
      const int c = int(dice(quint32(sizes.customers)));
      sale.customerId = id("customer", c);
      sale.personName = customerName(c);
    } else {
      sale.customerId = QStringLiteral("walk-in");
      sale.personName = QStringLiteral("Walk-in Customer");
      sale.paymentMethod = dice(3) == 0 ? QStringLiteral("M-Pesa") : QStringLiteral("Cash");
    }
    // Spread over the last year, the newest today.
    const qint64 at = now - qint64(n++ % 365) * kDayMs - qint64(dice(10 * 60)) * 60'000;
    (void)sales::record(db, groupId, cashierId, sale, at);
  }
}

void seedMoney(Database& db, const QString& groupId, const QString& recordedBy, qint64 now, const Sizes& sizes,
               Dice& dice) {
  for (int i = 0; i < sizes.moneyEntries; ++i) {
    const bool expense = i % 2 == 0;
    // The draw is bounded by the table it will index, and the source table is read for income
    // alone, where `which` fits it.
    const quint32 which = dice(expense ? countOf(kExpenseNames) : countOf(kIncomeNames));
    const char* source = expense ? nullptr : kIncomeSources[which];
    db.exec(QStringLiteral("INSERT INTO money_entries (group_id, kind, id, name, price, timestamp, source, "
                           "is_sales_income, recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {groupId, expense ? QStringLiteral("expense") : QStringLiteral("income"), id("money", i),
             QLatin1String(expense ? kExpenseNames[which] : kIncomeNames[which]), double(100 + dice(20000)),
             now - qint64(i % 365) * kDayMs - qint64(dice(12)) * 3600'000,
             source ? QVariant(QString::fromLatin1(source)) : QVariant(), !expense && which == 0 ? 1 : 0,
             recordedBy});
  }
}

}  // namespace

ScaleSeed seedScale(Database& db, qint64 nowMs, int factor) {
  // A factor of 0 becomes 1 and 25 becomes 10. At least 1 also keeps the product and customer
  // counts above zero, which the draws in seedSales() divide by.
  factor = std::clamp(factor, 1, kMaxScaleFactor);
  const Sizes sizes{kScaleProducts * factor, kScaleSaleLines * factor, kScaleCustomers * factor,
                    kScaleMoneyEntries * factor};
  // Matches the admin as well as the name, so another user's group of the same name is not taken
  // for the demo shop.
  const QVariant shop = db.scalar(QStringLiteral("SELECT g.id FROM business_groups g JOIN users u ON u.id = g.admin_id "
                                                 "WHERE g.name = ? AND u.email = ?"),
                                  {QStringLiteral("Mama Njeri Shop"), QString::fromLatin1(kDemoEmail)});
  const QVariant owner =
      db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {QString::fromLatin1(kDemoEmail)});
  if (!shop.isValid() || !owner.isValid()) return ScaleSeed::NoDemoShop;
  const QString groupId = shop.toString();
  // One product stands for the whole set. A second run with a larger factor therefore adds
  // nothing, even if the first used factor 1.
  if (db.scalar(QStringLiteral("SELECT 1 FROM products WHERE id = ?"), {id("product", 0)}).isValid())
    return ScaleSeed::AlreadyThere;
  Dice dice;
  // Products and customers go in before the sales that refer to them by id.
  db.transaction([&] {
    seedProducts(db, groupId, nowMs, sizes, dice);
    seedCustomers(db, groupId, nowMs, sizes, dice);
    seedSales(db, groupId, owner.toString(), nowMs, sizes, dice);
    seedMoney(db, groupId, owner.toString(), nowMs, sizes, dice);
  });
  return ScaleSeed::Added;
}

}  // namespace service
