#pragma once
// Stock lines: goods received ("in", recorded by the stock-in route, which also raises the
// product's stock) and goods issued ("out", written by the sales route).
#include "service_json.h"

#include <QSqlQuery>
#include <QString>

namespace service {
class Database;
class PiecedBody;
}  // namespace service

namespace service::stock {

enum class Direction { In, Out };

struct Line {
  QString productId;
  QString name;
  QString measuringUnit;
  double buyingPrice = 0;
  double unitPrice = 0;
  qint64 quantity = 0;
  qint64 date = 0;  // milliseconds since the epoch
};

// The group's lines of one direction, newest first, written into `out` as a JSON array
// as they are read.
void writeList(Database& db, const QString& groupId, Direction direction, PiecedBody& out);
// Stores the line under a new id and gives it back as the wire record.
Json record(Database& db, const QString& groupId, Direction direction, const Line& line);

// Stores many lines of one group and direction with one prepared statement.
class Writer {
 public:
  Writer(Database& db, QString groupId, Direction direction);
  // As record() above.
  Json record(const Line& line);

 private:
  QString m_groupId;
  Direction m_direction;
  QSqlQuery m_insert;
};

}  // namespace service::stock
