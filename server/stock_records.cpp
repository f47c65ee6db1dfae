/*
 * Stores stock lines and writes them out as JSON, with both directions sharing one table and told
 * apart by a short code. Listing turns each row into a Line and then into its wire record, which
 * goes straight to the output. Storing goes through Writer, even for a single line, and its result
 * is built by the same lineObject, so a new line and a listed one have the same shape.
 */
#include "stock_records.h"

#include "database.h"
#include "pieced_body.h"

#include <QUuid>

namespace service::stock {

namespace {

// Rows are written and queried with these codes, so changing one would hide the lines already
// stored.
QString code(Direction d) { return d == Direction::In ? QStringLiteral("in") : QStringLiteral("out"); }

Json lineObject(const QString& id, const Line& l, qint64 unit) {
  return Json{{"id", text(id)},
              {"product_id", text(l.productId)},
              {"name", text(l.name)},
              {"measuring_unit", text(l.measuringUnit)},
              {"buying_price", l.buyingPrice},
              {"unit_price", l.unitPrice},
              {"quantity", l.quantity},
              {"unit", unit},
              {"date", l.date}};
}

// Each line of the group's list in that direction, newest first, as its wire record.
template <typename Each>
void forEachLine(Database& db, const QString& groupId, Direction direction, Each&& each) {
  // Lines of one sale share a date, so rowid breaks the tie and puts the one inserted last first.
  QSqlQuery rows = db.exec(QStringLiteral("SELECT id, product_id, name, measuring_unit, buying_price, unit_price, "
                                          "quantity, unit, date FROM stock_lines WHERE group_id = ? AND direction = ? "
                                          "ORDER BY date DESC, rowid DESC"),
                           {groupId, code(direction)});
  while (rows.next()) {
    // Line is filled by position, so the order of its fields matters. It has no field for column
    // 7, the unit, which is passed to lineObject separately; the date therefore comes from column
    // 8.
    Line l{rows.value(1).toString(), rows.value(2).toString(), rows.value(3).toString(), rows.value(4).toDouble(),
           rows.value(5).toDouble(), rows.value(6).toLongLong(), rows.value(8).toLongLong()};
    each(lineObject(rows.value(0).toString(), l, rows.value(7).toLongLong()));
  }
}

}  // namespace

void writeList(Database& db, const QString& groupId, Direction direction, PiecedBody& out) {
  out.append("[");
  bool first = true;
  forEachLine(db, groupId, direction, [&](const Json& line) {
    // The exchange yields true just once, so a comma precedes every line but the first, and an
    // empty list comes out as [].
    if (!std::exchange(first, false)) out.append(",");
    out.append(line.dump());
  });
  out.append("]");
}

Json record(Database& db, const QString& groupId, Direction direction, const Line& l) {
  return Writer(db, groupId, direction).record(l);
}

Writer::Writer(Database& db, QString groupId, Direction direction)
    : m_groupId(std::move(groupId)),
      m_direction(direction),
      m_insert(db.prepare(
          QStringLiteral("INSERT INTO stock_lines (id, group_id, direction, product_id, name, measuring_unit, "
                         "buying_price, unit_price, quantity, unit, date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?)"))) {}

Json Writer::record(const Line& l) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // A null QString would be bound as SQL NULL, so a missing name or measuring unit is stored as
  // empty text instead.
  Database::run(m_insert, {id, m_groupId, code(m_direction), l.productId, l.name.isNull() ? QStringLiteral("") : l.name,
                           l.measuringUnit.isNull() ? QStringLiteral("") : l.measuringUnit, l.buyingPrice,
                           l.unitPrice, l.quantity, l.date});
  // The record is built from the values given, without reading the row back, so this 1 must match
  // the unit written in the INSERT.
  return lineObject(id, l, 1);
}

}  // namespace service::stock
