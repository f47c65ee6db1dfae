/*
 * Keeps a default discount in the settings provider and offers two ways to change it. A chip click
 * fills the field and starts the write at once, with no range check and no message, since the
 * presets are known values. Typed text goes through save(), which parses it, checks the range,
 * writes it and then reports the result. Both routes end in setDefaultDiscount(), and the provider
 * subscription calls render() to mark the matching chip, so the marking follows the stored value
 * rather than the click.
 */
#include "features/settings/presentation/screens/default_discount_screen.h"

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

// Zero stands for no discount and becomes the "None" chip. These whole numbers are exact as
// doubles, which the equality test in render() relies on.
constexpr double kPresets[] = {0, 5, 10, 15, 20, 25};

// What the field shows for a discount: nothing for none.
QString fieldText(double discount) { return discount > 0 ? settingsui::oneDecimal(discount) : QString(); }

}  // namespace

DefaultDiscountScreen::DefaultDiscountScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("defaultDiscountScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Default Discount"), QStringLiteral("defaultDiscountBody"));

  auto* discountCard = settingsui::card(QStringLiteral("discountPercentageCard"), this);
  auto* inside = settingsui::cardColumn(discountCard, ui::kGap);
  inside->addWidget(settingsui::heading(QStringLiteral("Discount Percentage"), discountCard));
  auto* hint = ui::label(QStringLiteral("Set a default discount that will be automatically applied to new sales. "
                                        "You can override this per sale."),
                         ui::Text::Caption, ui::Tone::Muted, discountCard);
  hint->setWordWrap(true);
  inside->addWidget(hint);
  inside->addSpacing(ui::kGap);
  m_discount = settingsui::lineField(inside, QStringLiteral("Discount (%)"), AppIcons::line(LineIcon::DiscountShape),
                                     QStringLiteral("discountField"),
                                     fieldText(container.read(settingsProvider).state().defaultDiscount));
  m_discount->setPlaceholderText(QStringLiteral("0.0"));
  m_discount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  settingsui::addSuffix(m_discount, QStringLiteral("%"));
  auto* chips = new WrapBox(ui::kGap, discountCard);
  chips->setObjectName(QStringLiteral("discountPresetChips"));
  for (double preset : kPresets) {
    const QString label = preset > 0 ? QString::number(preset, 'f', 0) + QStringLiteral("%") : QStringLiteral("None");
    auto* chip = new ChoiceChip(label, QStringLiteral("discountChip_") + QString::number(preset, 'f', 0), chips);
    chips->addWidget(chip);
    m_chips.emplace_back(preset, chip);
    // For "None", fieldText(0) is empty, so the field falls back to its placeholder.
    connect(chip, &QAbstractButton::clicked, this, [this, preset] {
      m_discount->setText(fieldText(preset));
      async::start(m_container.read(settingsProvider).setDefaultDiscount(preset),
                   QStringLiteral("Default discount save"));
    });
  }
  inside->addWidget(chips);
  column->addWidget(discountCard);

  column->addWidget(settingsui::infoCard(AppIcons::line(LineIcon::InfoCircle),
                                         QStringLiteral("The default discount is applied automatically when creating a "
                                                        "new sale. Staff can adjust or remove it for individual "
                                                        "transactions."),
                                         QStringLiteral("discountInfoCard"), 13, this));

  auto* save = settingsui::saveButton(QStringLiteral("saveDiscountButton"), QStringLiteral("Save Changes"), this);
  column->addWidget(save);
  column->addStretch(1);
  // The local button is also called save, so the method needs this-> to be found.
  connect(save, &QPushButton::clicked, this,
          [this] { async::start(this->save(), QStringLiteral("Default discount save")); });
  connect(m_discount, &QLineEdit::returnPressed, save, &QPushButton::click);

  // Subscribed after the chips are built, because render() walks m_chips.
  m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
}

// Leaves the text field alone, so a settings change cannot overwrite a number being typed. A
// stored 10 marks the "10%" chip; a stored 12.5 equals no preset and marks none.
void DefaultDiscountScreen::render() {
  const double stored = m_container.read(settingsProvider).state().defaultDiscount;
  for (auto& [value, chip] : m_chips) chip->setSelected(stored == value);
}

QCoro::Task<void> DefaultDiscountScreen::save() {
  // Empty or unreadable text means no discount; "nan" is unreadable, so it is never stored.
  const double discount = settingsui::readNumber(m_discount->text()).value_or(0);
  // Both ends are allowed: 0 and 100 pass, -1 and 100.5 stop here with nothing written. NaN would
  // pass both comparisons, so this check depends on readNumber() rejecting it first.
  if (discount < 0 || discount > 100) {
    SnackBar::show(this, QStringLiteral("Discount must be between 0% and 100%"));
    co_return;
  }
  // The screen can be destroyed while the write is pending, so it is tracked from before the await
  // and tested before `this` is used again. If the write throws, the message below is skipped.
  QPointer self(this);
  co_await m_container.read(settingsProvider).setDefaultDiscount(discount);
  if (!AppNavigator::isShown(self)) co_return;
  SnackBar::hideCurrent(this);
  SnackBar::show(this, discount > 0 ? QStringLiteral("Default discount set to ") + settingsui::oneDecimal(discount) +
                                          QStringLiteral("%")
                                    : QStringLiteral("Default discount removed"));
}
