/*
 * Turns the cart's state into a sale, hands it to the sales notifier and then empties the cart.
 */
#include "features/sales/services/checkout.h"

#include "core/utils/money.h"
#include "features/sales/providers/sales_provider.h"

Sale Checkout::saleFromCart(const CartState& cart, SaleType type, std::optional<QString> paymentMethod) {
  const double subtotal = money::roundCents(cart.subtotal());
  // Tax comes from the unrounded subtotal: 99.99 at a rate of 0.16 gives 15.9984, kept as 16.00,
  // for a total of 115.99 without a discount.
  const double tax = money::roundCents(cart.subtotal() * cart.taxRate);
  const double total = money::roundCents(subtotal + tax - cart.discount);
  return Sale{.customerId = cart.customerId,
              .personName = cart.customerName.isEmpty() ? kWalkInCustomerName : cart.customerName,
              .items = cart.items,
              .subtotal = subtotal,
              .taxRate = cart.taxRate,
              .taxAmount = tax,
              .total = total,
              .amountPaid = type == SaleType::cash ? total : 0,
              .type = type,
              .paymentMethod = std::move(paymentMethod)};
}

Sale Checkout::record(state::ProviderContainer& container, SaleType type, std::optional<QString> paymentMethod) {
  CartNotifier& cart = container.read(cartProvider);
  const Sale sale = saleFromCart(cart.state(), type, std::move(paymentMethod));
  container.read(salesProvider).addSale(sale);
  // Clearing must stay after addSale: when that throws, this line is not reached and the cart
  // keeps its lines.
  cart.clear();
  return sale;
}
