#pragma once
#include "core/utils/clock.h"

#include <QDateTime>
#include <QString>

#include <optional>

// A catalogue item. A plain value: a change is a new record (copyWith), lists find
// products by id, and two products with equal fields are still two products.
// Fields without a default must be given (the compiler warns when a designated
// initializer leaves one out).
struct Product {
  QString id;
  QString name;
  QString description;
  std::optional<QString> barcode = std::nullopt;
  QString category;  // the id of the product's Category, "" for none
  QString code;
  double buyingPrice;
  double sellingPrice;
  double wholesalePrice;
  double specialPrice;
  double taxRate;  // percent: 16 means 16 %
  qint64 quantity;
  qint64 reorderLevel;
  QString unit = QStringLiteral("pcs");
  std::optional<QString> imagePath;
  bool isActive = true;  // inactive products stay listed; the point of sale hides them
  QDateTime createdAt = clock_::now();

  [[nodiscard]] Product copyWith(qint64 newQuantity) const;

  [[nodiscard]] bool isOutOfStock() const { return quantity < 1; }
  // Only a product that still has stock can be low on it.
  [[nodiscard]] bool isLowStock() const { return quantity >= 1 && quantity <= reorderLevel; }
  // Percent over cost, unrounded; 0 when there is no positive cost to divide by.
  [[nodiscard]] double margin() const;
};
