/*
 * Turns a screen, or its index in the navigation table, into a new widget. build tries the factory
 * set through setFactory, then the table's own, and ends at a titled placeholder, so an empty
 * factory or one that returns null passes the turn on. Values outside the table get an untitled
 * placeholder instead of a lookup.
 */
#include "features/shell/screen_registry.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace {

// The function-local static is created on first use, so a factory can be set at any point of
// start-up.
std::map<ShellScreen, ScreenRegistry::Factory>& overrides() {
  static std::map<ShellScreen, ScreenRegistry::Factory> factories;
  return factories;
}

// Checked before shellEntry is called, because an enum cast from an int can hold a number that has
// no row.
bool known(ShellScreen screen) {
  const int i = static_cast<int>(screen);
  return i >= 0 && i < static_cast<int>(shellEntries().size());
}

}  // namespace

QWidget* ScreenRegistry::build(ShellScreen screen, state::ProviderContainer& container) {
  if (!known(screen)) return placeholder(QString());
  if (const auto custom = overrides().find(screen); custom != overrides().end() && custom->second) {
    if (QWidget* page = custom->second(container)) return page;
  }
  if (const auto& factory = shellEntry(screen).factory) {
    if (QWidget* page = factory(container)) return page;
  }
  return placeholder(title(screen));
}

QWidget* ScreenRegistry::build(int navIndex, state::ProviderContainer& container) {
  // The index is checked before the cast: -1, for example, ends here with an untitled page.
  if (navIndex < 0 || navIndex >= kNavigationEntries) return placeholder(QString());
  return build(static_cast<ShellScreen>(navIndex), container);
}

void ScreenRegistry::setFactory(ShellScreen screen, Factory factory) {
  if (!known(screen)) return;
  overrides()[screen] = std::move(factory);
}

QString ScreenRegistry::title(ShellScreen screen) { return known(screen) ? shellEntry(screen).title : QString(); }

QWidget* ScreenRegistry::placeholder(const QString& title) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("placeholderScreen"));
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* heading = ui::label(title, ui::Text::Headline, ui::Tone::Normal, page);
  heading->setObjectName(QStringLiteral("placeholderTitle"));
  heading->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading, 1);
  return page;
}

QWidget* ScreenRegistry::pagePlaceholder(const QString& title) {
  QWidget* page = placeholder(title);
  auto* back = ui::iconButton(AppIcons::line(LineIcon::ArrowLeft2), QStringLiteral("Back"),
                              QStringLiteral("placeholderBackButton"), 22, page);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(ui::kGapMedium, ui::kGapMedium, ui::kGapMedium, 0);
  bar->addWidget(back);
  bar->addStretch(1);
  // The cast relies on placeholder() giving its page a QVBoxLayout. The bar goes in at 0, above
  // the heading, which keeps the stretch.
  static_cast<QVBoxLayout*>(page->layout())->insertLayout(0, bar);
  QPointer<QWidget> guarded(page);
  QObject::connect(back, &QToolButton::clicked, page, [guarded] {
    if (!guarded) return;
    if (auto* nav = AppNavigator::of(guarded)) nav->popPage(guarded);
  });
  return page;
}
