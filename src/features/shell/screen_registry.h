#pragma once
// How the shell (and anything else that opens a navigation screen as a page, such as the
// chat's attach menu) makes each screen. The table lives in screen_registry.cpp: a screen
// that does not exist yet shows a plain page with its title, and a feature plugs its
// screen in by replacing that one line with its constructor.
//
//   QWidget* page = ScreenRegistry::build(ShellScreen::Products, container);
//   ScreenRegistry::setFactory(ShellScreen::Products, [](auto&) { return new Probe; });  // tests
#include "core/state/provider.h"

#include <QString>
#include <QWidget>

#include <functional>

// The navigation entries by their index (what tabs and preferences store), then the
// pages the shell opens from its account menu.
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

class ScreenRegistry {
 public:
  using Factory = std::function<QWidget*(state::ProviderContainer&)>;

  static constexpr int kNavigationEntries = 11;

  // A new screen; never null. The caller owns it.
  [[nodiscard]] static QWidget* build(ShellScreen screen, state::ProviderContainer& container);
  [[nodiscard]] static QWidget* build(int navIndex, state::ProviderContainer& container);

  // Replaces the table's factory for the rest of the run; an empty one restores the table.
  static void setFactory(ShellScreen screen, Factory factory);

  // The title the placeholder of `screen` shows.
  [[nodiscard]] static QString title(ShellScreen screen);
  // The page of a screen that does not exist yet: its title and nothing else (object name
  // "placeholderScreen").
  [[nodiscard]] static QWidget* placeholder(const QString& title);
};
