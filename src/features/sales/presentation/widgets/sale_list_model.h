#pragma once
// The sales history as a model: one row per sale of the state, in the state's order. It
// shares the notifier's list (no copy, and no pass over it on setting it, so a screen
// built afresh over 50,000 lines paints at once); what a row owes is read from the
// customers' debts, looked up by id or name, when the row is asked for.
//
// A sale this device made that the service has not yet taken carries its delivery: it
// waits to be sent, was refused, or was just sent and is not yet in a fetched list. Such
// rows are the device's own copy, so they are never offered "Mark as Paid".
#include "data/models/customer.h"
#include "data/models/sale.h"
#include "features/sales/providers/sales_history_filter.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

enum class SaleDelivery { Service, Pending, Refused, Sent };

class SaleListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role {
    IdRole = Qt::UserRole + 1,
    TitleRole,        // the person name, or "Walk-in"
    SubtitleRole,     // "3 items • 05 Mar 2024, 14:07"
    TotalRole,        // the total as currency
    IsCreditRole,     // bool
    OutstandingRole,  // double: what the row shows as owed (0 for cash)
    BadgeRole,        // "CASH", "CREDIT" or "PAID"
    DeliveryRole,     // SaleDelivery as int
    DeliveryTextRole, // "Waiting to be sent", "Refused by the service: ..." or ""
  };

  // What the notifier knows of a sale's delivery; none for a service record.
  struct Delivery {
    SaleDelivery state = SaleDelivery::Service;
    QString error;
  };

  explicit SaleListModel(QObject* parent = nullptr);

  // `deliveries` holds only this device's rows, by sale id.
  void setSales(QList<Sale> sales, QHash<QString, Delivery> deliveries = {});

  // What the rows show (shared, not copied): a tab keeps showing it while it works out
  // its rows of a newer list.
  struct Shown {
    QList<Sale> sales;
    saleshistory::Outstanding owed{{}};
    QHash<QString, Delivery> deliveries;
  };
  [[nodiscard]] Shown shown() const { return {m_sales, m_owed, m_deliveries}; }
  // Shows `shown` as it is, without signals: for a model no view reads directly.
  void show(Shown shown);
  void setCustomers(const QList<Customer>& customers);

  [[nodiscard]] const Sale& saleAt(int row) const { return m_sales.at(row); }
  // The rows' sales and the customers' debts, to copy for a filter on a worker.
  [[nodiscard]] const QList<Sale>& sales() const { return m_sales; }
  [[nodiscard]] const saleshistory::Outstanding& owed() const { return m_owed; }
  [[nodiscard]] double outstandingAt(int row) const { return m_owed.of(m_sales.at(row)); }
  [[nodiscard]] SaleDelivery deliveryAt(int row) const;
  // Whether the row may be marked paid: a credit sale of the service's still showing
  // money owed.
  [[nodiscard]] bool canMarkPaid(int row) const;

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  // The text a sale's delivery is described by (also the details dialog's).
  [[nodiscard]] static QString deliveryText(SaleDelivery state, const QString& error);

 private:
  QList<Sale> m_sales;  // shared with the notifier's state: only ever read
  saleshistory::Outstanding m_owed{{}};
  QHash<QString, Delivery> m_deliveries;
};
