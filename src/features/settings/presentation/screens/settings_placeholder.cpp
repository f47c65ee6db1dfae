/*
 * Builds a centred column with a heading and one outlined button for each settings page. A local
 * table pairs the button's text, icon and object name with an instance of openPage(), so the page
 * type is fixed at compile time and the loop in the constructor treats the rows alike. A press
 * starts that function as a coroutine with guarded pointers to this widget and the container, and
 * it pushes a new page on the navigator it finds.
 */
#include "features/settings/presentation/screens/settings_placeholder.h"

#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/screens/business_info_screen.h"
#include "features/settings/presentation/screens/categories_screen.h"
#include "features/settings/presentation/screens/change_pin_screen.h"
#include "features/settings/presentation/screens/currency_screen.h"
#include "features/settings/presentation/screens/default_discount_screen.h"
#include "features/settings/presentation/screens/help_support_screen.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "features/settings/presentation/screens/privacy_policy_screen.h"
#include "features/settings/presentation/screens/receipt_settings_screen.h"
#include "features/settings/presentation/screens/tax_settings_screen.h"
#include "features/settings/presentation/screens/terms_of_service_screen.h"
#include "shared/widgets/ui.h"

#include <QPointer>

#include <type_traits>

namespace {

// Builds the page only once the navigator is known, so nothing is made for a screen that
// is already gone.
template <typename Page>
QCoro::Task<void> openPage(QPointer<QWidget> from, QPointer<state::ProviderContainer> container) {
  // A QPointer turns null when its object is destroyed, so this also covers a widget or container
  // that has gone since the button was connected.
  if (!from || !container) co_return;
  AppNavigator* navigator = AppNavigator::of(from);
  if (!navigator) co_return;
  // The branch is chosen at compile time, and the other one is not instantiated. A page that
  // cannot be made from a container therefore still compiles here and is made without arguments.
  if constexpr (std::is_constructible_v<Page, state::ProviderContainer&>)
    co_await navigator->push(new Page(*container), slideRoute());
  else
    co_await navigator->push(new Page, slideRoute());
}

using Opener = QCoro::Task<void> (*)(QPointer<QWidget>, QPointer<state::ProviderContainer>);

// One row of the button table. The instances of openPage() share one signature, so a plain
// function pointer can hold the opener for any page type.
struct Entry {
  const char* title;
  Glyph icon;
  const char* objectName;
  Opener open;
};

}  // namespace

SettingsPlaceholder::SettingsPlaceholder(state::ProviderContainer& container, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("placeholderScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* column = ui::column(ui::kGap, this);
  column->addStretch(1);
  auto* heading = ui::label(QStringLiteral("Settings"), ui::Text::Headline);
  heading->setObjectName(QStringLiteral("placeholderTitle"));
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  column->addSpacing(ui::kGap);
  const Entry entries[] = {
      {"Business Information", AppIcons::line(0xEA22), "businessInfoButton", openPage<BusinessInfoScreen>},
      {"Currency", AppIcons::line(0xEDCB), "currencyButton", openPage<CurrencyScreen>},
      {"Tax Settings", AppIcons::line(0xEE56), "taxSettingsButton", openPage<TaxSettingsScreen>},
      {"Receipt Settings", AppIcons::line(0xEEAD), "receiptSettingsButton", openPage<ReceiptSettingsScreen>},
      {"Default Discount", AppIcons::line(0xEB4F), "defaultDiscountButton", openPage<DefaultDiscountScreen>},
      {"Categories", AppIcons::line(0xEA80), "categoriesButton", openPage<CategoriesScreen>},
      {"Printer Setup", AppIcons::material(QStringLiteral("print")), "printerSetupButton",
       openPage<PrinterSetupScreen>},
      {"Change PIN", AppIcons::line(0xED2F), "changePinButton", openPage<ChangePinScreen>},
      {"Help & Support", AppIcons::line(0xED83), "helpSupportButton", openPage<HelpSupportScreen>},
      {"Privacy Policy", AppIcons::line(0xEB73), "privacyPolicyButton", openPage<PrivacyPolicyScreen>},
      {"Terms of Service", AppIcons::line(0xEF5E), "termsOfServiceButton", openPage<TermsOfServiceScreen>},
  };
  // The click handlers keep this guarded pointer instead of the constructor's reference, which
  // could not tell them whether the container still exists.
  QPointer<state::ProviderContainer> guarded(&container);
  for (const Entry& entry : entries) {
    const QString title = QString::fromLatin1(entry.title);
    auto* button = ui::button(title, ui::Button::Outlined, QString::fromLatin1(entry.objectName));
    button->setIcon(entry.icon.icon());
    button->setMinimumWidth(220);
    column->addWidget(button, 0, Qt::AlignHCenter);
    // Copied out of the row because the table is a local of the constructor, while the handler
    // runs long after it. Pressing "Currency" runs openPage<CurrencyScreen> under the task name
    // "Open Currency".
    const Opener open = entry.open;
    connect(button, &QPushButton::clicked, this,
            [this, guarded, open, title] { async::start(open(this, guarded), QStringLiteral("Open ") + title); });
  }
  column->addStretch(1);
}
