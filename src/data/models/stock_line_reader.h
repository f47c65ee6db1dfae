#pragma once
// The one stock line and its reading, shared by the stock-in and stock-out records, which
// the service sends in the same shape.
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

namespace stockline {

struct Fields {
  QString id;
  QString name;  // the product's name
  QString measuringUnit;
  double buyingPrice = 0;
  double unitPrice = 0;
  qint64 quantity = 0;
  qint64 unit = 1;
  qint64 date = 0;  // milliseconds since the epoch

  [[nodiscard]] QDateTime dateTime() const { return QDateTime::fromMSecsSinceEpoch(date); }
};

// Each key is of its kind or absent or null, which reads as 0 (1 for "unit"); a fraction
// of a count or a moment is cut off. Throws TypeError for a key of another kind, for a
// price or quantity past the service's bounds (jsonfield::amount, jsonfield::quantity) or
// for a non-object, as every record's reader does.
[[nodiscard]] Fields read(const Json& object);

}  // namespace stockline
