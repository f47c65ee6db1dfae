#pragma once
// The sales history as a model: one row per sale of the state, in the state's order. It
// shares the notifier's list (no copy, and no pass over it on setting it, so a screen
// built afresh over 50,000 lines paints at once); what a row owes is read from the
// customers' debts, looked up by id or name, when the row is asked for.
//
// The debts of a long customers list are worked out on a worker, the newest list's
// winning; until they come the rows show the debts of the list before, whole, as they
// did before that list came.
//
// A sale this device made that the service has not yet taken carries its delivery: it
// waits to be sent, was refused, or was just sent and is not yet in a fetched list. Such
// rows are the device's own copy, so they are never offered "Mark as Paid".
#include "data/models/customer.h"
#include "data/models/sale.h"
#include "features/sales/providers/sales_history_filter.h"

#include <QAbstractListModel>
#include <QCoroTask>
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

  // From this many customers on, a list's debts are worked out on a worker: 8,000 of them
  // held the event loop 7 to 14 ms at every change of the list.
  static constexpr qsizetype kWorkerCustomers = 1'000;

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
  // The debts the rows show are those of `customers`: at once for a short list, the list
  // the model was given first, or one whose debts were worked out already (the shell
  // builds the screen afresh at every visit, over the same list); otherwise once a worker
  // has worked them out, unless a newer list came meanwhile.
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
  void showDebts(saleshistory::Outstanding owed);
  QCoro::Task<void> workOutDebts(QList<Customer> customers, quint64 generation);

  QList<Sale> m_sales;  // shared with the notifier's state: only ever read
  saleshistory::Outstanding m_owed{{}};
  QHash<QString, Delivery> m_deliveries;
  bool m_debtsGiven = false;      // a customers list was given
  bool m_debtsOnWay = false;      // the last list's debts are being worked out
  QList<Customer> m_debtsOf;      // the list whose debts are being worked out
  quint64 m_debtsGeneration = 0;  // of the newest list; an older list's debts are dropped
};
