/*
 * Checks what a new DataStore holds and how long the one behind dataStoreProvider lives. The plain
 * tests build a store directly, while the provider tests go through a ProviderContainer, which
 * hands out the same store on each read. A small notifier for the group id and an auto-disposed
 * view that watches it and the store stand in for the readers that come and go. The store has to
 * outlive both a change of group and the end of the view.
 */
#include "data/repositories/data_store.h"

#include "support/test_main.h"

namespace {

// The expected lists are spelt out here and not taken from the store, so a changed, added or
// reordered default makes the test fail.
const QStringList kExpenseCategories{"Rent",        "Utilities", "Salary",    "Transport",
                                     "Maintenance", "Supplies",  "Marketing", "Other"};
const QStringList kIncomeSources{"Sales", "Services", "Commission", "Interest", "Refund", "Other"};

// Stands in for the active group id: watchers of it rebuild when it changes.
class GroupIdNotifier : public state::StateNotifier<QString> {
 public:
  GroupIdNotifier() : StateNotifier(QStringLiteral("A")) {}
  // Lets a test switch the group from outside; whatever watches the notifier is rebuilt.
  void select(const QString& id) { setState(id); }
};
const state::Provider<GroupIdNotifier> groupIdProvider{"testGroupId",
                                                       [](state::Ref&) { return std::make_unique<GroupIdNotifier>(); }};

// A group-scoped reader of the store, rebuilt on every group change and disposed when
// unwatched, as the record notifiers are.
struct ScopedView {
  // A plain pointer that the view does not own, so dropping the view leaves the store alone.
  DataStore* store;
  QString groupId;
};
const state::Provider<std::shared_ptr<ScopedView>> scopedViewProvider{
    "testScopedView",
    [](state::Ref& ref) {
      // watch, not read, ties the view to both providers: a new group id makes a new view, which
      // picks up the store again.
      return std::make_shared<ScopedView>(ScopedView{ref.watch(dataStoreProvider), ref.watch(groupIdProvider).state()});
    },
    state::Lifetime::AutoDispose};

// The id doubles as the name. The tests compare only ids and list sizes, so the other values are
// fillers.
Product product(const QString& id) {
  return Product{.id = id,
                 .name = id,
                 .description = {},
                 .category = {},
                 .code = {},
                 .buyingPrice = 1,
                 .sellingPrice = 2,
                 .wholesalePrice = 2,
                 .specialPrice = 2,
                 .taxRate = 0,
                 .quantity = 1,
                 .reorderLevel = 0,
                 .imagePath = std::nullopt};
}

}  // namespace

class DataStoreTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void freshStoreHoldsTheDefaultListsInOrderAndNoRecords() {
    const DataStore store;
    QCOMPARE(store.expenseCategories, kExpenseCategories);
    QCOMPARE(store.incomeSources, kIncomeSources);
    QVERIFY(store.categories.isEmpty());
    QVERIFY(store.products.isEmpty() && store.productsByGroup.isEmpty());
    QVERIFY(store.customers.isEmpty() && store.customersByGroup.isEmpty());
    QVERIFY(store.sales.isEmpty() && store.salesByGroup.isEmpty());
    QVERIFY(store.expenses.isEmpty() && store.expensesByGroup.isEmpty());
    QVERIFY(store.incomes.isEmpty() && store.incomesByGroup.isEmpty());
    QVERIFY(store.customerPayments.isEmpty());
  }

  void editingTheDefaultListsLeavesTheDefaultsForTheNextStore() {
    {
      // The inner scope destroys this store before the next one is built. Appending, overwriting
      // an entry and clearing are all tried, since any of them would show if the defaults were one
      // shared, changeable list.
      DataStore store;
      store.expenseCategories << QStringLiteral("Fuel");
      store.expenseCategories[0] = QStringLiteral("Lease");
      store.incomeSources.clear();
    }
    const DataStore next;
    QCOMPARE(next.expenseCategories, kExpenseCategories);
    QCOMPARE(next.incomeSources, kIncomeSources);
  }

  void providerKeepsOneStoreThroughGroupSwitchesAndUnwatching() {
    state::ProviderContainer container;
    DataStore* store = container.read(dataStoreProvider);
    {
      // The subscription keeps the auto-disposed view alive until the block ends. The callback is
      // empty because only the lifetime matters.
      auto sub = container.listen(scopedViewProvider, [](const std::shared_ptr<ScopedView>&) {});
      QCOMPARE(container.read(scopedViewProvider)->store, store);
      store->productsByGroup.insert(QStringLiteral("A"), {product(QStringLiteral("a1"))});
      // products is filled by hand from the list of group A, so both the list per group and the
      // current list can be checked later.
      store->products = store->productsByGroup.value(QStringLiteral("A"));

      container.read(groupIdProvider).select(QStringLiteral("B"));
      QCOMPARE(container.read(scopedViewProvider)->groupId, QStringLiteral("B"));
      QCOMPARE(container.read(scopedViewProvider)->store, store);
    }
    container.flush();  // the scoped view is disposed; the store must not follow it
    QVERIFY(!container.exists(scopedViewProvider));
    QVERIFY(container.exists(dataStoreProvider));
    // The same address, along with the records checked below, shows that the store was kept and
    // not disposed and built anew.
    QCOMPARE(container.read(dataStoreProvider), store);
    QCOMPARE(store->productsByGroup.value(QStringLiteral("A")).size(), 1);
    QCOMPARE(store->products.first().id, QStringLiteral("a1"));
  }

  // The store belongs to its container and is not global: an entry added through the first must
  // not appear in the second.
  void eachContainerHasItsOwnStore() {
    state::ProviderContainer first;
    state::ProviderContainer second;
    first.read(dataStoreProvider)->expenseCategories << QStringLiteral("Fuel");
    QCOMPARE(second.read(dataStoreProvider)->expenseCategories, kExpenseCategories);
  }
};

VARNOK_TEST_MAIN(DataStoreTest)
#include "data_store_test.moc"
