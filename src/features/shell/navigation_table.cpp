#include "features/shell/navigation_table.h"

#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "features/shell/screen_registry.h"
#include "shared/widgets/ui.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QCoro::Task<void> pushPage(QPointer<QWidget> from, QWidget* page) {
  AppNavigator* nav = from ? AppNavigator::of(from) : nullptr;
  if (!nav) {
    delete page;
    co_return;
  }
  co_await nav->push(page, slideRoute());
}

// Until the settings screen exists, its placeholder opens the settings pages that do.
QWidget* settingsPlaceholder(state::ProviderContainer& container) {
  QWidget* page = ScreenRegistry::placeholder(QStringLiteral("Settings"));
  auto* printerSetup = ui::button(QStringLiteral("Printer Setup"), ui::Button::Outlined,
                                  QStringLiteral("printerSetupButton"), page);
  printerSetup->setIcon(AppIcons::material(QStringLiteral("print")).icon());
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  layout->addWidget(printerSetup, 0, Qt::AlignHCenter);
  layout->addSpacing(48);
  QPointer<QWidget> guarded(page);
  QObject::connect(printerSetup, &QPushButton::clicked, page, [guarded, &container] {
    async::start(pushPage(guarded, new PrinterSetupScreen(container)), QStringLiteral("Printer Setup"));
  });
  return page;
}

std::vector<ShellEntry> buildTable() {
  const auto line = [](char32_t cp) { return AppIcons::line(cp); };
  const auto material = [](char32_t cp) { return AppIcons::materialCode(cp); };
  const std::nullopt_t always = std::nullopt;
  const QString sale = QStringLiteral("sale");
  // One row per screen, in ShellScreen order.
  return {
      {ShellScreen::Dashboard, "Dashboard", line(0xEA8F), line(0xEA93), always, {}},
      {ShellScreen::Pos, "POS", line(0xEF62), line(0xEF62), sale, {}},
      {ShellScreen::Sales, "Sales", line(0xEEAF), line(0xEEAF), sale, {}},
      {ShellScreen::Products, "Products", line(0xE9F7), line(0xE9F7), "products", {}},
      {ShellScreen::Stock, "Stock", line(0xE9FB), line(0xE9FB), "stock", {}},
      {ShellScreen::Customers, "Customers", line(0xEE54), line(0xEE54), "customers", {}},
      {ShellScreen::Expenses, "Expenses", line(0xF0A2), line(0xF0A2), "expenses", {}},
      {ShellScreen::Chat, "Chat", line(0xED6F), line(0xED97), always, {}},
      {ShellScreen::Reports, "Reports", line(0xEB2F), line(0xEB2F), always, {}},
      {ShellScreen::MyGroup, "My Group", material(0xF0DB), material(0xF7C8), always, {}},
      {ShellScreen::Settings, "Settings", line(0xEF45), line(0xEF45), always, settingsPlaceholder},
      {ShellScreen::ProfileEdit, "Edit Profile", {}, {}, always,
       [](state::ProviderContainer&) { return ScreenRegistry::pagePlaceholder(QStringLiteral("Edit Profile")); }},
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
