#pragma once
// The active group's expenses and the application's expense categories.
//
//   * `expensesProvider`: ExpensesNotifier, auto-disposed when nothing watches it and
//     rebuilt when the active group changes. Its state is the group's expenses, newest
//     first. It starts from the cache, skips its first fetch while the cache is younger
//     than 300 s, and fetches every 180 s in the foreground. Adds and deletes show at once
//     and go to the service through the outbox (money_entries_notifier.h).
//   * `expenseCategoriesProvider`: ExpenseCategoryNotifier, kept for the run; the names
//     live in memory only and are never fetched, cached or sent.
#include "data/models/expense.h"
#include "features/expenses/providers/entry_names_notifier.h"
#include "features/expenses/providers/money_entries_notifier.h"
#include "features/expenses/services/expenses_api.h"

#include <chrono>

class ExpensesNotifier : public MoneyEntriesNotifier<Expense, ExpensesApi> {
 public:
  // Without a group id (none or empty) every operation changes the local lists only.
  ExpensesNotifier(DataStore* store, std::optional<QString> groupId, records::Services services,
                   RecordOutbox* outbox, OutboxSender* sender,
                   std::chrono::milliseconds pollInterval = std::chrono::seconds(180));
};

class ExpenseCategoryNotifier : public EntryNamesNotifier {
 public:
  explicit ExpenseCategoryNotifier(DataStore* store) : EntryNamesNotifier(store, &DataStore::expenseCategories) {}
};

extern const state::Provider<ExpensesNotifier> expensesProvider;
extern const state::Provider<ExpenseCategoryNotifier> expenseCategoriesProvider;
