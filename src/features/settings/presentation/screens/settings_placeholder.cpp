#include "features/settings/presentation/screens/settings_placeholder.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/screens/categories_screen.h"
#include "shared/widgets/ui.h"

#include <QPointer>

namespace {

QCoro::Task<void> openCategories(QPointer<QWidget> from, QPointer<state::ProviderContainer> container) {
  if (!from || !container) co_return;
  AppNavigator* navigator = AppNavigator::of(from);
  if (!navigator) co_return;
  co_await navigator->push(new CategoriesScreen(*container), slideRoute());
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
  column->addStretch(1);
  QPointer<state::ProviderContainer> guarded(&container);
  connect(categories, &QPushButton::clicked, this,
          [this, guarded] { async::start(openCategories(this, guarded), QStringLiteral("Open categories")); });
}
