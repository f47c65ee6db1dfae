#pragma once
// How the shell (and anything else that opens a navigation screen as a page, such as the
// chat's attach menu) makes each screen, from the rows of navigation_table.h: a screen
// without a factory shows a plain page with its title.
//
//   QWidget* page = ScreenRegistry::build(ShellScreen::Products, container);
//   ScreenRegistry::setFactory(ShellScreen::Products, [](auto&) { return new Probe; });  // tests
#include "features/shell/navigation_table.h"

#include <QString>
#include <QWidget>

class ScreenRegistry {
 public:
  using Factory = ScreenFactory;

  static constexpr int kNavigationEntries = ::kNavigationEntries;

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
  // The same for a page that is pushed rather than shown in the shell, with a way back
  // (without one, a mouse user would be stuck on it).
  [[nodiscard]] static QWidget* pagePlaceholder(const QString& title);
};
