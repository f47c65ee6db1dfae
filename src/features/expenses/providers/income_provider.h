#pragma once
// The active group's income entries and the application's income sources: the same as
// expenses_provider.h, over Income. The reports tell sales income from other income
// with isSalesIncome.
#include "data/models/income.h"
#include "features/expenses/providers/entry_names_notifier.h"
#include "features/expenses/providers/is_sales_income.h"
#include "features/expenses/providers/money_entries_notifier.h"
#include "features/expenses/services/income_api.h"

#include <chrono>

class IncomeNotifier : public MoneyEntriesNotifier<Income, IncomeApi> {
 public:
  IncomeNotifier(DataStore* store, std::optional<QString> groupId, records::Services services, RecordOutbox* outbox,
                 OutboxSender* sender, std::chrono::milliseconds pollInterval = std::chrono::seconds(180));
};

class IncomeSourceNotifier : public EntryNamesNotifier {
 public:
  explicit IncomeSourceNotifier(DataStore* store) : EntryNamesNotifier(store, &DataStore::incomeSources) {}
};

extern const state::Provider<IncomeNotifier> incomeProvider;
extern const state::Provider<IncomeSourceNotifier> incomeSourcesProvider;
