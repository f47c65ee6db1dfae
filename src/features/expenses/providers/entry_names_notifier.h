#pragma once
// An editable list of names held in the DataStore for the whole run: the expense
// categories and the income sources. The state is the store's list itself.
#include "core/state/provider.h"
#include "data/repositories/data_store.h"

#include <QStringList>

class EntryNamesNotifier : public state::StateNotifier<QStringList> {
 public:
  EntryNamesNotifier(DataStore* store, QStringList DataStore::*names)
      : StateNotifier(store->*names), m_store(store), m_names(names) {}

  // A name already there (exactly, case and blanks counting) changes nothing. Otherwise
  // it is appended and the whole list sorted by character code, so upper-case initials
  // come before lower-case ones; until the first addition the defaults keep their order.
  void add(const QString& name);

 private:
  DataStore* m_store;  // Not owned; lives for the run.
  QStringList DataStore::*m_names;
};
