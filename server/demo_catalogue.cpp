/*
 * Fills a demo shop with products, from a fixed kiosk catalogue or from a generated one of a
 * requested size. The fixed one is driven by two tables: each shelf row becomes a product, then
 * each delivery row finds its shelf by code and is recorded as incoming stock. Both steps build
 * the product id with the same helper, so a delivery names the product inserted before it. The
 * generated one looks up its shop itself and opens its own transaction, which the fixed one leaves
 * to its caller.
 */
#include "demo_catalogue.h"

#include "database.h"
#include "demo_seed.h"
#include "product_records.h"
#include "stock_records.h"

#include <QUuid>

namespace service {

namespace {

// The code is the key and must be unique: the product id is built from it, and deliveries find
// their shelf by it.
struct Shelf {
  const char* code;
  const char* name;
  const char* category;
  const char* unit;
  double cost;
  double price;
  qint64 stock;
  qint64 reorder;
};

// Category ids are the application's own: it keeps categories on the device only, so a
// fresh device shows these products under "Unknown" until categories are made there.
const Shelf kShelves[] = {
    {"BEV-001", "Coca-Cola 500ml", "demo-beverages", "pcs", 45, 60, 48, 12},
    {"BEV-002", "Fanta Orange 500ml", "demo-beverages", "pcs", 45, 60, 30, 12},
    {"BEV-003", "Dasani Water 1L", "demo-beverages", "pcs", 40, 55, 8, 10},
    {"BEV-004", "Minute Maid Mango 400ml", "demo-beverages", "pcs", 55, 75, 0, 6},
    {"BEV-005", "Kenya Tea Leaves 250g", "demo-beverages", "pkt", 110, 150, 22, 8},
    {"BEV-006", "Nescafe Classic 50g", "demo-beverages", "tin", 240, 310, 5, 5},
    {"FOD-001", "Unga wa Ugali 2kg", "demo-foodstuff", "pkt", 165, 200, 40, 15},
    {"FOD-002", "Pishori Rice 1kg", "demo-foodstuff", "kg", 170, 220, 25, 10},
    {"FOD-003", "Sugar 1kg", "demo-foodstuff", "kg", 150, 180, 3, 10},
    {"FOD-004", "Cooking Oil 1L", "demo-foodstuff", "btl", 260, 320, 18, 6},
    {"FOD-005", "Beans (Rosecoco) 1kg", "demo-foodstuff", "kg", 140, 190, 0, 5},
    {"FOD-006", "Spaghetti 400g", "demo-foodstuff", "pkt", 85, 110, 36, 10},
    {"FOD-007", "Salt 1kg", "demo-foodstuff", "pkt", 30, 45, 14, 5},
    {"FOD-008", "Wheat Flour 2kg", "demo-foodstuff", "pkt", 175, 215, 9, 10},
    {"DAI-001", "Fresh Milk 500ml", "demo-dairy", "pkt", 50, 65, 60, 20},
    {"DAI-002", "Yoghurt Strawberry 250ml", "demo-dairy", "pcs", 55, 80, 12, 8},
    {"DAI-003", "Blue Band 250g", "demo-dairy", "tub", 120, 155, 0, 4},
    {"DAI-004", "Eggs (tray of 30)", "demo-dairy", "tray", 390, 480, 7, 4},
    {"BAK-001", "White Bread 400g", "demo-bakery", "pcs", 55, 65, 20, 10},
    {"BAK-002", "Brown Bread 600g", "demo-bakery", "pcs", 75, 90, 4, 6},
    {"BAK-003", "Queen Cakes (pack of 6)", "demo-bakery", "pkt", 70, 100, 10, 4},
    {"HOU-001", "Bar Soap 800g", "demo-household", "pcs", 130, 170, 26, 8},
    {"HOU-002", "Washing Powder 1kg", "demo-household", "pkt", 210, 270, 11, 6},
    {"HOU-003", "Toilet Paper (10 rolls)", "demo-household", "pkt", 380, 460, 2, 5},
    {"HOU-004", "Matches (box of 10)", "demo-household", "pkt", 35, 50, 50, 10},
    {"HOU-005", "Paraffin 1L", "demo-household", "ltr", 150, 180, 0, 10},
    {"PER-001", "Toothpaste 100ml", "demo-personal", "pcs", 140, 185, 15, 5},
    {"PER-002", "Petroleum Jelly 250ml", "demo-personal", "pcs", 95, 130, 6, 6},
    {"PER-003", "Sanitary Pads", "demo-personal", "pkt", 85, 120, 24, 8},
    {"PER-004", "Body Lotion 400ml", "demo-personal", "btl", 280, 350, 9, 4},
    {"AIR-001", "Airtime Scratch Card 100", "demo-airtime", "pcs", 95, 100, 100, 20},
};

struct Delivery {
  const char* code;
  qint64 quantity;
  qint64 daysAgo;
};

// Each quantity stays within the shelf's stock, such as 24 of the 48 for BEV-001, because that
// stock already includes it.
const Delivery kDeliveries[] = {
    {"BEV-001", 24, 6}, {"FOD-001", 20, 5}, {"DAI-001", 40, 3}, {"HOU-001", 12, 2}, {"BEV-002", 12, 1},
};

// Compares the text of the codes, not their addresses. The result points into the static table, so
// it stays valid; it is null when no shelf has the code.
const Shelf* shelfOf(const char* code) {
  for (const Shelf& s : kShelves)
    if (QLatin1String(s.code) == QLatin1String(code)) return &s;
  return nullptr;
}

// BEV-001 becomes demo-bev-001, the same on every run.
QString productIdOf(const char* code) { return QStringLiteral("demo-") + QString::fromLatin1(code).toLower(); }

}  // namespace

void seedDemoCatalogue(Database& db, const QString& groupId, qint64 nowMs) {
  constexpr qint64 kDay = 24LL * 3600 * 1000;
  qint64 age = 40;
  for (const Shelf& s : kShelves) {
    products::Record r;
    r.id = productIdOf(s.code);
    r.name = QString::fromUtf8(s.name);
    r.code = QString::fromLatin1(s.code);
    r.category = QString::fromLatin1(s.category);
    r.measuringUnit = QString::fromLatin1(s.unit);
    r.buyingPrice = s.cost;
    r.unitPrice = s.price;
    // Five percent below the shelf price: 60 gives 57.
    r.wholesalePrice = s.price * 0.95;
    r.availableStock = s.stock;
    r.reorderLevel = s.reorder;
    // Ages count down the table, from 40 days for the first row to 10 for the 31st, so a row added
    // at the end is dated later than those above it.
    r.date = nowMs - (age--) * kDay;
    (void)products::insert(db, groupId, r);
  }
  // The deliveries are history: the stock above already counts them.
  for (const Delivery& d : kDeliveries) {
    const Shelf* s = shelfOf(d.code);
    if (!s) continue;
    stock::Line line{productIdOf(d.code), QString::fromUtf8(s->name), QString::fromLatin1(s->unit), s->cost,
                     s->price, d.quantity, nowMs - d.daysAgo * kDay};
    (void)stock::record(db, groupId, stock::Direction::In, line);
  }
}

int seedGeneratedProducts(Database& db, int count) {
  const QVariant shop = db.scalar(QStringLiteral("SELECT g.id FROM business_groups g JOIN users u ON u.id = g.admin_id "
                                                 "WHERE g.name = ? AND u.email = ?"),
                                  {QStringLiteral("Mama Njeri Shop"), QString::fromLatin1(kDemoEmail)});
  // A missing shop shows as an invalid QVariant. A zero or negative count also ends here, before a
  // transaction is opened.
  if (!shop.isValid() || count <= 0) return 0;
  static const char* const kWords[] = {"Maize", "Tea", "Soap", "Rice", "Milk", "Bread", "Sugar", "Flour",
                                       "Juice", "Salt", "Beans", "Oil", "Candle", "Pen", "Book", "Cable"};
  const QString groupId = shop.toString();
  // Eight hex digits of a new UUID mark the batch and keep its ids and codes apart from those of
  // earlier runs.
  const QString batch = QUuid::createUuid().toString(QUuid::Id128).left(8);
  int added = 0;
  // A single transaction spares SQLite a commit for each row, and a throw part way leaves none of
  // the batch behind.
  db.transaction([&] {
    for (int i = 0; i < count; ++i) {
      products::Record r;
      r.id = QStringLiteral("gen-%1-%2").arg(batch).arg(i);
      // The first word changes with each row and the second after every 16, so i = 18 gives "Soap
      // Tea #18". Pairs repeat after 256 rows; the number keeps the names distinct.
      r.name = QStringLiteral("%1 %2 #%3").arg(QLatin1String(kWords[i % 16]), QLatin1String(kWords[(i / 16) % 16])).arg(i);
      r.code = QStringLiteral("GEN-%1-%2").arg(batch).arg(i);
      // Costs cycle through 10 to 99 and stock through 0 to 36, so against a reorder level of 10
      // some items are out, some low and some well stocked.
      r.buyingPrice = 10 + (i % 90);
      r.unitPrice = r.buyingPrice * 1.3;
      r.availableStock = i % 37;
      r.reorderLevel = 10;
      // One millisecond per row from a fixed start: the dates follow the order of i and do not
      // depend on the clock.
      r.date = 1700000000000LL + i;
      if (products::insert(db, groupId, r)) ++added;
    }
  });
  return added;
}

}  // namespace service
