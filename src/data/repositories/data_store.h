#pragma once
// The in-memory business lists that the record notifiers share for the whole run:
// across sign-out, sign-in and group switches the same store keeps its contents.
// Nothing here is written to disk or sent anywhere by the store itself.
//
// Who writes what:
//   * The store owns its lists; it has no logic. The notifier of a kind is the only
//     writer of that kind's global list and per-group map.
//   * The global list (`products`, `customers`, ...) is the working list of the group
//     whose notifier was created or fetched last. Creating a notifier for a group makes
//     that group's list (the cached payload, else its map entry, else empty) the global
//     list; a successful fetch stores the fetched list under the group id and makes it
//     the global list. A notifier made while no group is active starts from a copy of
//     the global list.
//   * A local change (add, update, delete, stock or debt change) is applied to the
//     global list and, while a group is active, to that group's map entry.
//   * A notifier writes the store's list first, then publishes a copy of it as its
//     state; it never hands out the store's list itself for others to change. QList is
//     implicitly shared, so the copy costs nothing until one side changes.
//     The exceptions, whose state IS the store's list: categories, expense categories,
//     income sources and customer payments, which are one list each for the whole
//     application, whatever group is active, and never fetched, cached or sent.
//   * Map entries of other groups are left alone: switching from A to B keeps A's entry.
#include "core/state/provider.h"
#include "data/models/category.h"
#include "data/models/customer.h"
#include "data/models/customer_payment.h"
#include "data/models/expense.h"
#include "data/models/income.h"
#include "data/models/product.h"
#include "data/models/sale.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DataStore {
 public:
  DataStore();
  // One store for the run: a copy would silently split the notifiers' lists.
  DataStore(const DataStore&) = delete;
  DataStore& operator=(const DataStore&) = delete;

  QList<Category> categories;
  QList<Product> products;
  QHash<QString, QList<Product>> productsByGroup;
  QList<Customer> customers;
  QHash<QString, QList<Customer>> customersByGroup;
  QList<Sale> sales;
  QHash<QString, QList<Sale>> salesByGroup;
  QList<Expense> expenses;
  QHash<QString, QList<Expense>> expensesByGroup;
  QList<Income> incomes;
  QHash<QString, QList<Income>> incomesByGroup;
  QStringList expenseCategories;  // starts as the default expense categories
  QStringList incomeSources;      // starts as the default income sources
  QList<CustomerPayment> customerPayments;
};

// Kept alive for the run; never reset. Owned by the container.
extern const state::Provider<DataStore*> dataStoreProvider;
