#pragma once
// The cart of the point of sale: its lines, the chosen customer and the tax rate of the
// settings. Amounts are worked out from the lines on every read at full precision; only
// what leaves the cart (the recorded sale) is rounded to cents, by the checkout.
//
// `cartProvider` lives for the whole run: the cart keeps its lines and customer when the
// cashier leaves the screen or switches groups, and follows the tax settings (rate / 100
// while tax is on, else 0) from the moment it is made.
#include "core/state/provider.h"
#include "data/models/product.h"
#include "data/models/sale_item.h"

#include <QList>
#include <QString>

inline const QString kWalkInCustomerId = QStringLiteral("walk-in");
inline const QString kWalkInCustomerName = QStringLiteral("Walk-in Customer");

struct CartState {
  QList<SaleItem> items;  // in the order they were first added
  QString customerId = kWalkInCustomerId;
  QString customerName = kWalkInCustomerName;
  double discount = 0;  // nothing gives the cart a discount
  double taxRate = 0;   // a fraction: 0.16 is 16 %

  [[nodiscard]] qint64 itemCount() const;
  [[nodiscard]] double subtotal() const;
  [[nodiscard]] double taxAmount() const { return subtotal() * taxRate; }
  [[nodiscard]] double total() const { return subtotal() + subtotal() * taxRate - discount; }
  [[nodiscard]] bool isEmpty() const { return items.isEmpty(); }
  [[nodiscard]] bool hasCustomer() const { return customerId != kWalkInCustomerId; }
};

class CartNotifier : public state::StateNotifier<CartState> {
  Q_OBJECT
 public:
  CartNotifier() : StateNotifier(CartState{}) {}

  // One more unit of the product: its line when there is one (same line, same prices),
  // else a new line at the product's current prices. Stock on hand is not checked.
  void addProduct(const Product& product);
  // 0 or less removes the line; no cap against the stock.
  void updateQuantity(const QString& lineId, qint64 quantity);
  void removeItem(const QString& lineId);
  void setCustomer(const QString& customerId, const QString& customerName);
  void setTaxRate(double rate);
  // Empty, back to the walk-in customer; the tax rate stays.
  void clear();
};

extern const state::Provider<CartNotifier> cartProvider;
