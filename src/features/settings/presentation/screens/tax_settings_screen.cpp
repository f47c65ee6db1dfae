/*
 * Sends tax settings from the page to the settings store and shows what the store holds. The
 * switch and the chips call their setters directly, while a typed rate goes through the range
 * check in saveRate(). The way back is the subscription: it calls render(), which sets the switch
 * and the chips from the store's state. The rate field stays outside that loop, so a change of
 * settings leaves a half-typed rate alone.
 */
#include "features/settings/presentation/screens/tax_settings_screen.h"

#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/wrap_box.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {
// Whole numbers, as the chips are labelled without decimals: 7.6 would read "8%". A chip skips the
// check in saveRate(), so a preset must itself lie within 0 to 100.
constexpr double kPresets[] = {0, 8, 10, 14, 16, 18};
}  // namespace

TaxSettingsScreen::TaxSettingsScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("taxSettingsScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Tax Settings"), QStringLiteral("taxSettingsBody"));

  auto* enableCard = settingsui::card(QStringLiteral("enableTaxCard"), this);
  auto* enableColumn = ui::column(0, enableCard);
  enableColumn->setContentsMargins(ui::margins(0, ui::kGapSmall));
  m_enable = new SwitchTile(AppIcons::line(LineIcon::PercentageCircle), QStringLiteral("Enable Tax"),
                            QStringLiteral("Apply tax to sales"), QStringLiteral("enableTaxSwitch"), enableCard);
  enableColumn->addWidget(m_enable);
  column->addWidget(enableCard);
  // Fires for the user's toggles and not for render(), because setOn() blocks the switch's signal.
  // Otherwise showing a stored value would store it again.
  connect(m_enable, &SwitchTile::toggled, this, [this](bool on) {
    async::start(m_container.read(settingsProvider).setTaxEnabled(on), QStringLiteral("Tax switch save"));
  });

  auto* rateCard = settingsui::card(QStringLiteral("vatRateCard"), this);
  auto* inside = settingsui::cardColumn(rateCard, ui::kGap);
  inside->addWidget(settingsui::heading(QStringLiteral("VAT Rate"), rateCard));
  auto* hint = ui::label(QStringLiteral("Set the percentage rate applied to taxable sales."), ui::Text::Caption,
                         ui::Tone::Muted, rateCard);
  hint->setWordWrap(true);
  inside->addWidget(hint);
  inside->addSpacing(ui::kGap);
  // Read once; a chip writes its own value into the field, nothing else refills it.
  m_rate = settingsui::lineField(inside, QStringLiteral("Tax Rate (%)"), AppIcons::line(LineIcon::PercentageCircle),
                                 QStringLiteral("taxRateField"),
                                 settingsui::oneDecimal(container.read(settingsProvider).state().taxRate));
  // This only advises on-screen keyboards and filters nothing, so the text still needs the check
  // in saveRate().
  m_rate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  settingsui::addSuffix(m_rate, QStringLiteral("%"));
  auto* chips = new WrapBox(ui::kGap, rateCard);
  chips->setObjectName(QStringLiteral("taxPresetChips"));
  for (double preset : kPresets) {
    auto* chip = new ChoiceChip(QString::number(preset, 'f', 0) + QStringLiteral("%"),
                                QStringLiteral("taxChip_") + QString::number(preset, 'f', 0), chips);
    chips->addWidget(chip);
    m_chips.emplace_back(preset, chip);
    // The chip does not select itself. Its tick appears when render() finds the stored rate equal
    // to the preset.
    connect(chip, &QAbstractButton::clicked, this, [this, preset] {
      m_rate->setText(settingsui::oneDecimal(preset));
      async::start(m_container.read(settingsProvider).setTaxRate(preset), QStringLiteral("Tax rate save"));
    });
  }
  inside->addWidget(chips);
  column->addWidget(rateCard);

  auto* save = settingsui::saveButton(QStringLiteral("saveTaxRateButton"), QStringLiteral("Save Changes"), this);
  column->addWidget(save);
  column->addStretch(1);
  connect(save, &QPushButton::clicked, this, [this] { async::start(saveRate(), QStringLiteral("Tax rate save")); });
  connect(m_rate, &QLineEdit::returnPressed, save, &QPushButton::click);

  // Comes last because render() uses m_enable and m_chips, which must be filled before it can run.
  m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
}

void TaxSettingsScreen::render() {
  const AppSettings& s = m_container.read(settingsProvider).state();
  m_enable->setOn(s.taxEnabled);
  // An exact comparison works because whole presets have exact double values: a stored 16 ticks
  // "16%", and 16.5 ticks no chip.
  for (auto& [value, chip] : m_chips) chip->setSelected(s.taxRate == value);
}

QCoro::Task<void> TaxSettingsScreen::saveRate() {
  const std::optional<double> rate = settingsui::readNumber(m_rate->text());
  // Both ends are allowed, so 0 and 100 pass. The test for a missing number must stand first,
  // since the others read through the optional.
  if (!rate || *rate < 0 || *rate > 100) {
    SnackBar::show(this, QStringLiteral("Please enter a valid rate (0-100)"));
    co_return;
  }
  // The page may be closed and deleted during the save, so it is watched from before the wait, and
  // `this` is used afterwards only if the page is still shown.
  QPointer self(this);
  co_await m_container.read(settingsProvider).setTaxRate(*rate);
  if (!AppNavigator::isShown(self)) co_return;
  SnackBar::hideCurrent(this);
  SnackBar::show(this, QStringLiteral("Tax rate set to ") + settingsui::oneDecimal(*rate) + QStringLiteral("%"));
}
