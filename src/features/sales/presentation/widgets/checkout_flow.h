#pragma once
// What the cart panel's "Pay Now" and "Credit" start: the choice of payment, the M-Pesa
// sheet, recording the sale (Checkout::record) and then either printing the receipt
// straight to the default printer or the "Sale Completed!" dialog with its A4 and
// thermal receipts. A sale is recorded only at the end of a path: "Credit", "Cash", or
// an M-Pesa payment the sheet saw confirmed; every other way out leaves the cart as it
// was.
//
//   connect(pay, &QPushButton::clicked, this, [this] { CheckoutFlow::payNow(this, m_container); });
//   connect(credit, &QPushButton::clicked, this, [this] { CheckoutFlow::credit(this, m_container); });
//
// `panel` is the cart panel: its window shows the dialogs, and when it lies in the cart
// sheet (the narrow layout) or on a page pushed over another, recording closes that.
#include "core/services/mpesa_service.h"
#include "core/state/provider.h"
#include "data/models/sale.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class CheckoutFlow {
 public:
  CheckoutFlow() = delete;

  // Opens the payment choice: "Cash" records at once, "M-Pesa" opens the sheet.
  static void payNow(QWidget* panel, state::ProviderContainer& container);
  // Records a credit sale for the cart's customer at once.
  static void credit(QWidget* panel, state::ProviderContainer& container);

  // The chosen customer's phone from the customers list; none for the walk-in customer
  // or a customer the list does not hold.
  [[nodiscard]] static std::optional<QString> customerPhone(state::ProviderContainer& container);

  // Makes the M-Pesa client of each sheet (tests script one); an empty factory brings
  // back the client over the container's ApiService.
  using MpesaFactory = std::function<std::shared_ptr<MpesaService>(state::ProviderContainer&)>;
  static void setMpesaFactory(MpesaFactory factory);
};
