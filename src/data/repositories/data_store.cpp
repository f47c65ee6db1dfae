/*
 * Sets what the shared store starts with and who deletes it. The expense categories and income
 * sources begin filled from the two lists below, while the other lists and the per-group maps
 * begin empty. The provider creates the store and ties its deletion to its own disposal.
 */
#include "data/repositories/data_store.h"

namespace {

const QStringList kDefaultExpenseCategories{QStringLiteral("Rent"),        QStringLiteral("Utilities"),
                                            QStringLiteral("Salary"),      QStringLiteral("Transport"),
                                            QStringLiteral("Maintenance"), QStringLiteral("Supplies"),
                                            QStringLiteral("Marketing"),   QStringLiteral("Other")};

const QStringList kDefaultIncomeSources{QStringLiteral("Sales"),      QStringLiteral("Services"),
                                        QStringLiteral("Commission"), QStringLiteral("Interest"),
                                        QStringLiteral("Refund"),     QStringLiteral("Other")};

}  // namespace

// QStringList copies are detached on the first write, so editing the store's lists
// never reaches the defaults.
DataStore::DataStore() : expenseCategories(kDefaultExpenseCategories), incomeSources(kDefaultIncomeSources) {}

// Readers get a plain pointer and must not delete it: the onDispose callback does that, and a
// pointer kept beyond disposal dangles.
const state::Provider<DataStore*> dataStoreProvider{"dataStore", [](state::Ref& ref) {
                                                      auto* store = new DataStore;
                                                      ref.onDispose([store] { delete store; });
                                                      return store;
                                                    }};
