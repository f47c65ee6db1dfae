#include "features/shell/screen_registry.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

struct Entry {
  const char* title;
  ScreenRegistry::Factory factory;  // empty: the placeholder
};

QWidget* pagePlaceholder(const QString& title);
QWidget* settingsPlaceholder(state::ProviderContainer& container);

// One line per screen. A feature replaces its placeholder with its screen, e.g.
//   {"Products", [](state::ProviderContainer& c) -> QWidget* { return new ProductsScreen(c); }},
const std::array<Entry, 12>& table() {
  static const std::array<Entry, 12> entries{{
      {"Dashboard", {}},
      {"POS", {}},
      {"Sales", {}},
      {"Products", {}},
      {"Stock", {}},
      {"Customers", {}},
      {"Expenses", {}},
      {"Chat", {}},
      {"Reports", {}},
      {"My Group", {}},
      {"Settings", settingsPlaceholder},
      {"Edit Profile", [](state::ProviderContainer&) { return pagePlaceholder(QStringLiteral("Edit Profile")); }},
  }};
  return entries;
}

std::array<ScreenRegistry::Factory, 12>& overrides() {
  static std::array<ScreenRegistry::Factory, 12> factories;
  return factories;
}

int slot(ShellScreen screen) { return static_cast<int>(screen); }

// A placeholder that is pushed as a page rather than shown in the shell: without a way
// back, a mouse user would be stuck on it.
QWidget* pagePlaceholder(const QString& title) {
  QWidget* page = ScreenRegistry::placeholder(title);
  auto* back = new QToolButton(page);
  back->setObjectName(QStringLiteral("placeholderBackButton"));
  back->setProperty("variant", QStringLiteral("icon"));
  back->setIcon(AppIcons::line(0xE967).icon());
  back->setIconSize(QSize(22, 22));
  back->setToolTip(QStringLiteral("Back"));
  back->setCursor(Qt::PointingHandCursor);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(12, 12, 12, 0);
  bar->addWidget(back);
  bar->addStretch(1);
  static_cast<QVBoxLayout*>(page->layout())->insertLayout(0, bar);
  QPointer<QWidget> guarded(page);
  QObject::connect(back, &QToolButton::clicked, page, [guarded] {
    if (!guarded) return;
    if (auto* nav = AppNavigator::of(guarded)) nav->popPage(guarded);
  });
  return page;
}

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

}  // namespace

QWidget* ScreenRegistry::build(ShellScreen screen, state::ProviderContainer& container) {
  const int i = slot(screen);
  if (i < 0 || i >= static_cast<int>(table().size())) return placeholder(QString());
  if (const auto& custom = overrides()[i]) {
    if (QWidget* page = custom(container)) return page;
  }
  if (const auto& factory = table()[i].factory) {
    if (QWidget* page = factory(container)) return page;
  }
  return placeholder(title(screen));
}

QWidget* ScreenRegistry::build(int navIndex, state::ProviderContainer& container) {
  if (navIndex < 0 || navIndex >= kNavigationEntries) return placeholder(QString());
  return build(static_cast<ShellScreen>(navIndex), container);
}

void ScreenRegistry::setFactory(ShellScreen screen, Factory factory) {
  const int i = slot(screen);
  if (i < 0 || i >= static_cast<int>(overrides().size())) return;
  overrides()[i] = std::move(factory);
}

QString ScreenRegistry::title(ShellScreen screen) {
  const int i = slot(screen);
  if (i < 0 || i >= static_cast<int>(table().size())) return QString();
  return QString::fromUtf8(table()[i].title);
}

QWidget* ScreenRegistry::placeholder(const QString& title) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("placeholderScreen"));
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(title, page);
  heading->setObjectName(QStringLiteral("placeholderTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setProperty("role", QStringLiteral("headline"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading, 1);
  return page;
}
