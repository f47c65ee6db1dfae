/*
 * Holds the fixed table that ties each ShellScreen value to its label, two icons, an optional text
 * and a factory for its widget. The table is built on the first call of shellEntries() and then
 * shared; shellEntry() picks a row by position. That lookup relies on row order matching the enum,
 * so a new screen needs its row at the same place as its enum value.
 */
#include "features/shell/navigation_table.h"

#include "features/chat/presentation/screens/chat_screen.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/dashboard/presentation/screens/dashboard_screen.h"
#include "features/expenses/presentation/screens/expenses_screen.h"
#include "features/groups/presentation/screens/group_management_screen.h"
#include "features/products/presentation/screens/products_screen.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/settings/presentation/screens/profile_edit_screen.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/shell/screen_registry.h"
#include "features/stock/presentation/screens/stock_screen.h"

namespace {

// Factory for screens whose constructor needs the container alone. No parent is passed, so the
// caller must take charge of the new widget.
template <typename Screen>
QWidget* screen(state::ProviderContainer& container) {
  return new Screen(container);
}

std::vector<ShellEntry> buildTable() {
  using namespace LineIcon;
  const auto line = [](char32_t cp) { return AppIcons::line(cp); };
  // Fills the optional text column with no value; the other rows carry a text there.
  const std::nullopt_t always = std::nullopt;
  // Shared by the Pos and Sales rows, so both carry the same text.
  const QString sale = QStringLiteral("sale");
  // One row per screen, in ShellScreen order.
  return {
      {ShellScreen::Dashboard, "Dashboard", line(Chart2), line(Chart21), always, screen<DashboardScreen>},
      {ShellScreen::Pos, "POS", line(Shop), line(Shop), sale,
       [](state::ProviderContainer& c) -> QWidget* { return new PosScreen(c, PosScreen::Build::OverTurns); }},
      {ShellScreen::Sales, "Sales", line(Receipt2), line(Receipt2), sale,
       [](state::ProviderContainer& c) -> QWidget* {
         // Screens built with OverTurns need a second constructor argument that screen<> does not
         // pass, hence a lambda in their rows. The stated return type turns the concrete pointer
         // into QWidget*.
         return new SalesHistoryScreen(c, SalesHistoryScreen::Build::OverTurns);
       }},
      {ShellScreen::Products, "Products", line(Box1), line(Box1), "products",
       [](state::ProviderContainer& c) -> QWidget* { return new ProductsScreen(c, ProductsScreen::Build::OverTurns); }},
      {ShellScreen::Stock, "Stock", line(BoxAdd), line(BoxAdd), "stock",
       [](state::ProviderContainer& c) -> QWidget* { return new StockScreen(c, StockScreen::Build::OverTurns); }},
      {ShellScreen::Customers, "Customers", line(People), line(People), "customers",
       [](state::ProviderContainer& c) -> QWidget* {
         return new CustomersScreen(c, CustomersScreen::Build::OverTurns);
       }},
      {ShellScreen::Expenses, "Expenses", line(Wallet3), line(Wallet3), "expenses",
       [](state::ProviderContainer& c) -> QWidget* { return new ExpensesScreen(c, ExpensesScreen::Build::OverTurns); }},
      {ShellScreen::Chat, "Chat", line(Message), line(MessageTick), always,
       [](state::ProviderContainer& c) -> QWidget* { return new ChatScreen(c, ChatScreen::Build::OverTurns); }},
      {ShellScreen::Reports, "Reports", line(Diagram), line(Diagram), always, screen<ReportsScreen>},
      {ShellScreen::MyGroup, "My Group", AppIcons::material(QStringLiteral("groups"), MaterialStyle::Outlined),
       AppIcons::material(QStringLiteral("groups"), MaterialStyle::Round), always, screen<GroupManagementScreen>},
      {ShellScreen::Settings, "Settings", line(Setting2), line(Setting2), always, screen<SettingsScreen>},
      {ShellScreen::ProfileEdit, "Edit Profile", {}, {}, always, screen<ProfileEditScreen>},
  };
}

}  // namespace

// The local static is initialised once, even with several threads calling, and the returned
// reference stays valid until program exit.
const std::vector<ShellEntry>& shellEntries() {
  static const std::vector<ShellEntry> table = [] {
    std::vector<ShellEntry> rows = buildTable();
    // Checks that position equals enum value: Stock is the fifth row, so it must have value 4.
    // Q_ASSERT vanishes in release builds, where a misplaced row would open the wrong screen.
    for (size_t i = 0; i < rows.size(); ++i) Q_ASSERT(static_cast<size_t>(rows[i].screen) == i);
    return rows;
  }();
  return table;
}

// Takes a ShellScreen value as int, 0 to 11 for the present rows. at() throws std::out_of_range
// beyond that, and for negatives too, since -1 becomes a huge size_t.
const ShellEntry& shellEntry(int index) { return shellEntries().at(static_cast<size_t>(index)); }
