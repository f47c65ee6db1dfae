#pragma once
// One customer's statement: the outstanding balance over every sale to the customer and
// every payment recorded on this device, newest first. It shows the present lists each
// time one of them changes, so a payment or a fetch that lands while it is open shows at
// once. Its print action hands the lines as shown and the balance to the statement
// document.
#include "core/state/provider.h"
#include "data/models/statement_entry.h"

#include <QList>
#include <QWidget>

class QLabel;
class PaddedListView;
class QStackedWidget;
class QToolButton;
class TintedBox;

class StatementScreen : public QWidget {
  Q_OBJECT
 public:
  StatementScreen(state::ProviderContainer& container, QString customerId, StatementType type,
                  QWidget* parent = nullptr);

  [[nodiscard]] const QString& customerId() const { return m_customerId; }
  [[nodiscard]] StatementType type() const { return m_type; }
  // The lines as shown, which the print action hands to the statement document.
  [[nodiscard]] const QList<StatementEntry>& lines() const { return m_lines; }
  [[nodiscard]] double balance() const { return m_balance; }

 private:
  void render();

  state::ProviderContainer& m_container;
  QString m_customerId;
  QString m_customerName;
  StatementType m_type;
  QList<StatementEntry> m_lines;
  double m_balance = 0;
  std::vector<state::ProviderSubscription> m_subscriptions;
  QLabel* m_title;
  QToolButton* m_print;
  TintedBox* m_header;
  QLabel* m_balanceLabel;
  QLabel* m_pill;
  QStackedWidget* m_stack;
  PaddedListView* m_list;
  class StatementListModel* m_model;
};
