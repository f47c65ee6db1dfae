#pragma once
// One of a group's best-selling products: read from the service's trading summary, or
// worked out by the reports from the sales lines of each product.
#include "core/utils/json.h"

#include <QString>

struct TopProduct {
  QString name;
  qint64 quantity = 0;  // units sold
  double revenue = 0;

  // The summary's entry. "id" (else "product_id") is checked and not kept; a value of
  // the wrong kind throws TypeError, an absent or null one reads as its default.
  [[nodiscard]] static TopProduct fromJson(const Json& object);
};
