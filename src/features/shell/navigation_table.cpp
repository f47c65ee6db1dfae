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

template <typename Screen>
QWidget* screen(state::ProviderContainer& container) {
  return new Screen(container);
}

std::vector<ShellEntry> buildTable() {
  const auto line = [](char32_t cp) { return AppIcons::line(cp); };
  const auto material = [](char32_t cp) { return AppIcons::materialCode(cp); };
  const std::nullopt_t always = std::nullopt;
  const QString sale = QStringLiteral("sale");
  // One row per screen, in ShellScreen order.
  return {
      {ShellScreen::Dashboard, "Dashboard", line(0xEA8F), line(0xEA93), always, screen<DashboardScreen>},
      {ShellScreen::Pos, "POS", line(0xEF62), line(0xEF62), sale, screen<PosScreen>},
      {ShellScreen::Sales, "Sales", line(0xEEAF), line(0xEEAF), sale, screen<SalesHistoryScreen>},
      {ShellScreen::Products, "Products", line(0xE9F7), line(0xE9F7), "products", screen<ProductsScreen>},
      {ShellScreen::Stock, "Stock", line(0xE9FB), line(0xE9FB), "stock", screen<StockScreen>},
      {ShellScreen::Customers, "Customers", line(0xEE54), line(0xEE54), "customers", screen<CustomersScreen>},
      {ShellScreen::Expenses, "Expenses", line(0xF0A2), line(0xF0A2), "expenses", screen<ExpensesScreen>},
      {ShellScreen::Chat, "Chat", line(0xED6F), line(0xED97), always, screen<ChatScreen>},
      {ShellScreen::Reports, "Reports", line(0xEB2F), line(0xEB2F), always, screen<ReportsScreen>},
      {ShellScreen::MyGroup, "My Group", material(0xF0DB), material(0xF7C8), always, screen<GroupManagementScreen>},
      {ShellScreen::Settings, "Settings", line(0xEF45), line(0xEF45), always, screen<SettingsScreen>},
      {ShellScreen::ProfileEdit, "Edit Profile", {}, {}, always, screen<ProfileEditScreen>},
  };
}

}  // namespace

const std::vector<ShellEntry>& shellEntries() {
  static const std::vector<ShellEntry> table = [] {
    std::vector<ShellEntry> rows = buildTable();
    for (size_t i = 0; i < rows.size(); ++i) Q_ASSERT(static_cast<size_t>(rows[i].screen) == i);
    return rows;
  }();
  return table;
}

const ShellEntry& shellEntry(int index) { return shellEntries().at(static_cast<size_t>(index)); }
