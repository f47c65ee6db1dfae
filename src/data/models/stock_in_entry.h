#pragma once
#include "core/utils/json.h"

#include <QDateTime>
#include <QString>

// A line of stock received, as the service reports it.
struct StockInEntry {
  QString id;
  QString name;  // the product's name
  QString measuringUnit;
  double buyingPrice;
  double unitPrice;
  qint64 quantity;
  qint64 unit;
  qint64 date;  // milliseconds since the epoch

  [[nodiscard]] QDateTime dateTime() const { return QDateTime::fromMSecsSinceEpoch(date); }

  // Throws TypeError when "id", "product_id", "name" or "measuring_unit" is neither
  // text nor null; numbers never fail, they fall back.
  [[nodiscard]] static StockInEntry fromJson(const Json& object);
};
