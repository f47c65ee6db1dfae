#pragma once
// The one road from the cart to a recorded sale. It builds the sale from the cart (its
// lines, customer and tax; amounts in cents), records it with SalesNotifier::addSale and
// clears the cart. The payment choice, the M-Pesa sheet and the receipt around it are
// CheckoutFlow's (presentation/widgets/checkout_flow.h), which calls here.
#include "core/state/provider.h"
#include "data/models/sale.h"
#include "features/sales/providers/cart_provider.h"

#include <optional>

class Checkout {
 public:
  Checkout() = delete;

  // Subtotal and tax are rounded to cents and the total is their sum, so what the
  // receipt shows adds up; a cash sale is paid in full, a credit sale not at all.
  [[nodiscard]] static Sale saleFromCart(const CartState& cart, SaleType type,
                                         std::optional<QString> paymentMethod = std::nullopt);

  // Records the cart as a sale and clears the cart. Throws what addSale throws (the sale
  // could not be kept safely); the cart stays as it was then.
  static Sale record(state::ProviderContainer& container, SaleType type,
                     std::optional<QString> paymentMethod = std::nullopt);
};
