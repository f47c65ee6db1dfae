#include "features/settings/presentation/screens/settings_placeholder.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/screens/categories_screen.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "shared/widgets/ui.h"

#include <QPointer>

namespace {

// Builds the page only once the navigator is known, so nothing is made for a screen that
// is already gone.
template <typename Page>
QCoro::Task<void> openPage(QPointer<QWidget> from, QPointer<state::ProviderContainer> container) {
  if (!from || !container) co_return;
  AppNavigator* navigator = AppNavigator::of(from);
  if (!navigator) co_return;
  co_await navigator->push(new Page(*container), slideRoute());
}

}  // namespace

SettingsPlaceholder::SettingsPlaceholder(state::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("placeholderScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = ui::column(ui::kGapLarge, this);
  column->addStretch(1);
  auto* heading = ui::label(QStringLiteral("Settings"), ui::Text::Headline);
  heading->setObjectName(QStringLiteral("placeholderTitle"));
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* categories = ui::button(QStringLiteral("Categories"), ui::Button::Outlined, QStringLiteral("categoriesButton"));
  categories->setIcon(AppIcons::line(0xEA80).icon());
  categories->setMinimumWidth(200);
  column->addWidget(categories, 0, Qt::AlignHCenter);
  auto* printerSetup = ui::button(QStringLiteral("Printer Setup"), ui::Button::Outlined,
                                  QStringLiteral("printerSetupButton"));
  printerSetup->setIcon(AppIcons::material(QStringLiteral("print")).icon());
  printerSetup->setMinimumWidth(200);
  column->addWidget(printerSetup, 0, Qt::AlignHCenter);
  column->addStretch(1);
  QPointer<state::ProviderContainer> guarded(&container);
  connect(categories, &QPushButton::clicked, this, [this, guarded] {
    async::start(openPage<CategoriesScreen>(this, guarded), QStringLiteral("Open categories"));
  });
  connect(printerSetup, &QPushButton::clicked, this, [this, guarded] {
    async::start(openPage<PrinterSetupScreen>(this, guarded), QStringLiteral("Printer Setup"));
  });
}
