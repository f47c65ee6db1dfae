#pragma once
// Every screen the shell shows or opens, one row each: the screen, its title, its icons,
// the permission that shows it, and the factory that builds it. The eleven navigation
// entries come first, in navigation order; a row's index is the ShellScreen value that
// open tabs and preferences store, so rows are never reordered. The pages the account
// menu opens follow.
//
// A feature plugs its screen in by giving its row a factory (and including its header
// in navigation_table.cpp):
//   {ShellScreen::Products, "Products", line(LineIcon::Box1), line(LineIcon::Box1), "products",
//    [](state::ProviderContainer& c) -> QWidget* { return new ProductsScreen(c); }},
#include "core/state/provider.h"
#include "core/theme/app_icons.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

enum class ShellScreen {
  Dashboard = 0,
  Pos = 1,
  Sales = 2,
  Products = 3,
  Stock = 4,
  Customers = 5,
  Expenses = 6,
  Chat = 7,
  Reports = 8,
  MyGroup = 9,
  Settings = 10,
  ProfileEdit = 11,
};

using ScreenFactory = std::function<QWidget*(state::ProviderContainer&)>;

struct ShellEntry {
  ShellScreen screen;
  QString title;
  Glyph icon;
  Glyph activeIcon;
  // The GroupPermissions flag that shows the entry ("sale", "stock", "products",
  // "expenses", "customers"); none: always shown.
  std::optional<QString> permission;
  // Empty: a placeholder page with the title.
  ScreenFactory factory;
};

inline constexpr int kNavigationEntries = 11;

// Every row, in ShellScreen order.
[[nodiscard]] const std::vector<ShellEntry>& shellEntries();
// The row of a navigation index or screen; both must be in range.
[[nodiscard]] const ShellEntry& shellEntry(int index);
[[nodiscard]] inline const ShellEntry& shellEntry(ShellScreen screen) { return shellEntry(static_cast<int>(screen)); }
