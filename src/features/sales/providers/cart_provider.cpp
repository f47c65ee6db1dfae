/*
 * Builds the cart behind cartProvider and carries out its edits. Each edit changes the CartState
 * inside update(), while counts and sums are worked out from the lines on each call, so no stored
 * total can go stale. The tax rate arrives from the settings listener.
 */
#include "features/sales/providers/cart_provider.h"

#include "features/settings/providers/settings_provider.h"

#include <algorithm>

const state::Provider<CartNotifier> cartProvider{"cart", [](state::Ref& ref) {
  auto cart = std::make_unique<CartNotifier>();
  CartNotifier* raw = cart.get();
  // A subscription rather than a watch: a settings change must reach the same cart, not
  // build a new, empty one.
  auto subscription = std::make_shared<state::ProviderSubscription>(
      ref.container().listen(settingsProvider, [raw](SettingsNotifier& settings) {
        const AppSettings& s = settings.state();
        // The setting is a percentage and the cart keeps a fraction: 16 becomes 0.16.
        raw->setTaxRate(s.taxEnabled ? s.taxRate / 100.0 : 0.0);
      }));
  // The listener holds a bare pointer to the cart, so it must not outlive it.
  ref.onDispose([subscription] { subscription->cancel(); });
  return cart;
}};

qint64 CartState::itemCount() const {
  qint64 count = 0;
  for (const SaleItem& item : items) count += item.quantity;
  return count;
}

double CartState::subtotal() const {
  double sum = 0;
  for (const SaleItem& item : items) sum += item.amount();
  return sum;
}

void CartNotifier::addProduct(const Product& product) {
  update([&product](CartState& s) {
    // Matched by product id, whereas updateQuantity and removeItem match the line's own id.
    const auto line = std::find_if(s.items.begin(), s.items.end(),
                                   [&product](const SaleItem& i) { return i.productId == product.id; });
    if (line != s.items.end()) {
      *line = line->copyWith(line->quantity + 1);
      return;
    }
    s.items.append(SaleItem{.productId = product.id,
                            .productName = product.name,
                            .quantity = 1,
                            .unitPrice = product.sellingPrice,
                            .costPrice = product.buyingPrice});
  });
}

void CartNotifier::updateQuantity(const QString& lineId, qint64 quantity) {
  if (quantity <= 0) {
    removeItem(lineId);
    return;
  }
  update([&](CartState& s) {
    for (SaleItem& item : s.items) {
      if (item.id == lineId) item = item.copyWith(quantity);
    }
  });
}

void CartNotifier::removeItem(const QString& lineId) {
  update([&lineId](CartState& s) { s.items.removeIf([&lineId](const SaleItem& i) { return i.id == lineId; }); });
}

void CartNotifier::setCustomer(const QString& customerId, const QString& customerName) {
  // Both change in one update, so no state pairs one customer's id with another's name.
  update([&](CartState& s) {
    s.customerId = customerId;
    s.customerName = customerName;
  });
}

void CartNotifier::setTaxRate(double rate) {
  update([rate](CartState& s) { s.taxRate = rate; });
}

void CartNotifier::clear() {
  // The tax rate is left alone because the listener writes it on settings changes, not per sale:
  // zeroed here, later sales would go untaxed.
  update([](CartState& s) {
    s.items.clear();
    s.customerId = kWalkInCustomerId;
    s.customerName = kWalkInCustomerName;
    s.discount = 0;
  });
}
