/*
 * Appends an unseen name to the store's own list through a reference, re-sorts it and publishes
 * it.
 */
#include "features/expenses/providers/entry_names_notifier.h"

#include <algorithm>

void EntryNamesNotifier::add(const QString& name) {
  QStringList& names = m_store->*m_names;
  if (names.contains(name)) return;
  names.append(name);
  std::sort(names.begin(), names.end());  // QString's < compares UTF-16 code units
  setState(names);
}
