#pragma once
// One sale in full: the customer, date and type, the lines, the totals, what was paid and
// what is still owed, and the receipt in A4 or thermal layout through the print dialog
// (which opens over this one; this one stays). A sale this device has not had taken by
// the service says so: "Waiting to be sent", or the service's reason for refusing it.
//
// Opened from anywhere a sale is listed:
//
//   async::start(SaleDetailsDialog::show(this, container, sale, owed), QStringLiteral("Sale details"));
//
// `currentDebt` is the amount still owed as the caller sees it (the history passes the
// customer's whole debt for a credit sale, 0 for cash); without it the balance due is the
// sale's total less what was paid.
#include "core/state/provider.h"
#include "data/models/sale.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class SaleDetailsDialog : public QWidget {
  Q_OBJECT
 public:
  SaleDetailsDialog(state::ProviderContainer& container, Sale sale, std::optional<double> currentDebt = std::nullopt,
                    QWidget* parent = nullptr);

  // Shows the dialog titled "Sale Details" over `context`'s window; completes when it
  // closes.
  static QCoro::Task<void> show(QWidget* context, state::ProviderContainer& container, Sale sale,
                                std::optional<double> currentDebt = std::nullopt);

  [[nodiscard]] double balanceDue() const;
  // Opens the receipt's print dialog, starting at Thermal 58 mm or at A4.
  void preview(bool thermal);

 private:
  state::ProviderContainer& m_container;
  Sale m_sale;
  std::optional<double> m_currentDebt;
};
