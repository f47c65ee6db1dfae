#pragma once
// The expenses page in a window of its own, over a scripted service (RecordHarness), an
// outbox in a temporary folder and a sender that only sends when kicked. The active
// group starts as none, so nothing is fetched or sent unless a test makes one active.
#include "core/providers/group_provider.h"
#include "core/services/outbox_sender.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_fonts.h"
#include "core/utils/app_navigator.h"
#include "data/models/business_group.h"
#include "features/expenses/presentation/screens/expenses_screen.h"
#include "features/expenses/presentation/widgets/money_entry_list_model.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/expenses/providers/income_provider.h"
#include "shared/widgets/padded_list_view.h"
#include "support/record_harness.h"
#include "support/screen_harness.h"

#include <QTabBar>
#include <QTest>

#include <memory>

namespace expensestest {

inline Expense expense(const QString& id, const QString& category, double amount, QDate day = QDate(2024, 3, 5),
                       PaymentMethod method = PaymentMethod::cash) {
  return Expense{.id = id, .category = category, .description = category + QStringLiteral(" payment"),
                 .amount = amount, .date = QDateTime(day, QTime(10, 0)), .paymentMethod = method};
}

inline Income income(const QString& id, const QString& source, double amount, QDate day = QDate(2024, 3, 5)) {
  return Income{.id = id, .source = source, .description = source + QStringLiteral(" money"), .amount = amount,
                .date = QDateTime(day, QTime(11, 0))};
}

class ScreenHarness {
 public:
  // `groupName` makes a group of that name active (id "g1"), so the lists fetch and
  // writes are queued; the fetches get empty lists.
  explicit ScreenHarness(QSize size = QSize(1280, 800), std::optional<QString> groupName = std::nullopt) {
    box = std::make_unique<RecordOutbox>(dir.path());
    std::shared_ptr<const BusinessGroup> group;
    if (groupName) {
      BusinessGroup g;
      g.id = QStringLiteral("g1");
      g.name = *groupName;
      group = std::make_shared<const BusinessGroup>(g);
    }
    container = h.container(
        std::chrono::hours(1),
        {recordOutboxProvider.overrideWith([this](state::Ref&) { return box.get(); }),
         outboxSenderProvider.overrideWith([this](state::Ref&) {
           return std::make_unique<OutboxSender>(box.get(), &h.api, nullptr,
                                                 OutboxSender::Options{std::chrono::hours(1), std::chrono::hours(1)});
         }),
         activeGroupProvider.overrideWith([group](state::Ref&) { return group; })});
    RecordHarness::setGroup(*container, groupName ? std::optional<QString>(QStringLiteral("g1")) : std::nullopt);
    window = std::make_unique<AppNavigator>();
    window->resize(size);
    window->show();
  }
  ~ScreenHarness() {
    window.reset();
    container.reset();
  }

  ExpensesScreen* open() {
    auto* screen = new ExpensesScreen(*container);
    window->push(screen, Route{.transition = Route::Transition::None});
    QCoreApplication::processEvents();
    return screen;
  }
  // The visible widget of that type and name, waiting for it.
  template <class W = QWidget>
  W* shown(const QString& name) const {
    return testenv::waitFor<W>(window.get(), name);
  }
  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(window.get(), name);
  }
  [[nodiscard]] bool noneShown(const QString& name) const { return testenv::waitForGone(window.get(), name); }

  void selectTab(int index) { find<QTabBar>(QStringLiteral("expensesTabs"))->setCurrentIndex(index); }

  static void clickRow(ExpensesScreen* screen, bool incomeList, int row) {
    auto* list = screen->findChild<PaddedListView*>(incomeList ? QStringLiteral("incomeList") : QStringLiteral("expenseList"));
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }

  RecordHarness h;
  QTemporaryDir dir;
  std::unique_ptr<RecordOutbox> box;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
};

}  // namespace expensestest
