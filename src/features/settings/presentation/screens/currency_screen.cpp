/*
 * Offers a fixed table of currencies as cards and stores the one that is tapped. A tap does not
 * mark its card: it starts the save in the settings provider and shows a message, and the
 * provider's callback then runs render(), which moves the mark to the card of the stored code. The
 * code ties these together, as it is saved, compared and built into each card's object name.
 */
#include "features/settings/presentation/screens/currency_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QPainter>

#include <array>

namespace {

// The texts are zero-terminated UTF-16, which lets the table be constexpr and hold signs such as
// ₦; QString::fromUtf16 reads them up to the terminator.
struct CurrencyOption {
  const char16_t* code;
  const char16_t* symbol;
  const char16_t* name;
};

// In the order they are offered.
constexpr std::array<CurrencyOption, 11> kCurrencies{{
    {u"KES", u"KSh", u"Kenyan Shilling"},
    {u"USD", u"$", u"US Dollar"},
    {u"EUR", u"€", u"Euro"},
    {u"GBP", u"£", u"British Pound"},
    {u"TZS", u"TSh", u"Tanzanian Shilling"},
    {u"UGX", u"USh", u"Ugandan Shilling"},
    {u"RWF", u"RF", u"Rwandan Franc"},
    {u"ZAR", u"R", u"South African Rand"},
    {u"NGN", u"₦", u"Nigerian Naira"},
    {u"GHS", u"GH₵", u"Ghanaian Cedi"},
    {u"INR", u"₹", u"Indian Rupee"},
}};

// One currency: the symbol in a small square box, the name over the code, and the tick
// while it is the stored one. The card paints its own background; the labels sit on it.
class CurrencyCard : public PaintedButton {
 public:
  CurrencyCard(const CurrencyOption& option, QWidget* parent) : PaintedButton(parent) {
    // render() finds the stored currency's card by this name, so the prefix must be the same in
    // both places.
    setObjectName(QStringLiteral("currencyCard_") + QString::fromUtf16(option.code));
    setAccessibleName(QString::fromUtf16(option.name));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = ui::row(14, this);
    row->setContentsMargins(14, 10, 14, 10);
    m_symbolBox = new QLabel(QString::fromUtf16(option.symbol), this);
    m_symbolBox->setObjectName(QStringLiteral("currencySymbol"));
    m_symbolBox->setTextFormat(Qt::PlainText);
    m_symbolBox->setAlignment(Qt::AlignCenter);
    m_symbolBox->setFixedSize(44, 44);
    row->addWidget(m_symbolBox);
    auto* texts = ui::column(ui::kGapTiny);
    m_name = ui::label(QString::fromUtf16(option.name), ui::Text::Body, ui::Tone::Normal, this);
    m_name->setObjectName(QStringLiteral("currencyName"));
    texts->addWidget(m_name);
    texts->addWidget(ui::label(QString::fromUtf16(option.code), ui::Text::Caption, ui::Tone::Muted, this));
    row->addLayout(texts, 1);
    m_tick = new QLabel(this);
    m_tick->setObjectName(QStringLiteral("currencySelectedIcon"));
    m_tick->setPixmap(AppIcons::line(LineIcon::TickCircle).pixmap(24, AppColors::brandBlue, devicePixelRatioF()));
    m_tick->setFixedSize(24, 24);
    row->addWidget(m_tick);
    // Sets the unselected look from the start: render() calls setSelected() only on a change, so a
    // card that is never chosen would otherwise keep its tick visible.
    setSelected(false);
  }

  // Keeps the state in the "selected" property, which paintEvent() and render() read back, and
  // brings the tick, the name's weight and the symbol's box into line with it.
  void setSelected(bool selected) {
    setProperty("selected", selected);
    m_tick->setVisible(selected);
    QFont f = m_name->font();
    f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    m_name->setFont(f);
    // The symbol's box is filled while chosen (the theme's sheet, by its property).
    m_symbolBox->setProperty("selected", selected);
    // A style sheet does not follow a changed property by itself, so a label that is already
    // polished is polished again. One not yet polished picks the property up when its first polish
    // comes.
    if (m_symbolBox->testAttribute(Qt::WA_WState_Polished)) ui::repolish(m_symbolBox);
    update();
  }

 protected:
  // The fill builds up in steps: tint when selected, plain surface otherwise, part of the tint
  // under the mouse, and more of it on top while pressed. The focus shows only in the outline.
  void paintEvent(QPaintEvent*) override {
    const ThemeColors& c = AppTheme::current().colors();
    const bool selected = property("selected").toBool();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = selected ? c.primaryTint : c.surface;
    if (!selected && underMouse()) fill = AppColors::mix(c.surface, c.primaryTint, 0.45);
    if (isDown()) fill = AppColors::mix(fill, c.primaryTint, 0.8);
    p.setPen(QPen(hasFocus() ? AppColors::brandBlue : c.outline, hasFocus() ? 2.0 : 1.5));
    p.setBrush(fill);
    // The inset is half the 1.5 pen, as the line is drawn centred on the rectangle's edge: on a
    // card 300 wide the edge runs from 0.75 to 299.25 and the line covers 0 to 300 without being
    // cut.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 14, 14);
  }

 private:
  QLabel* m_symbolBox;
  QLabel* m_name;
  QLabel* m_tick;
};

}  // namespace

CurrencyScreen::CurrencyScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("currencyScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Currency"), QStringLiteral("currencyBody"));
  column->setSpacing(10);
  column->addWidget(ui::label(QStringLiteral("Select your business currency"), ui::Text::Body, ui::Tone::Muted, this));
  for (const CurrencyOption& option : kCurrencies) {
    auto* card = new CurrencyCard(option, this);
    // Copied into strings the click handler can hold by value, as it runs long after this loop has
    // ended.
    const QString code = QString::fromUtf16(option.code);
    const QString symbol = QString::fromUtf16(option.symbol);
    const QString name = QString::fromUtf16(option.name);
    connect(card, &QAbstractButton::clicked, this, [this, code, symbol, name] {
      // The symbol is saved along with the code; the name serves the message only.
      async::start(m_container.read(settingsProvider).setCurrency(code, symbol), QStringLiteral("Currency save"));
      // Not hidden first: quick taps queue their messages in turn.
      SnackBar::show(this,
                     QStringLiteral("Currency set to ") + name + QStringLiteral(" (") + symbol + QStringLiteral(")"));
    });
    column->addWidget(card);
    m_cards.push_back(card);
  }
  column->addStretch(1);
  // Set up after the cards, since render() goes through m_cards.
  m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
}

// Marks the card of the stored code and unmarks the others. A stored code that is not in the table
// leaves no card marked.
void CurrencyScreen::render() {
  const QString stored = m_container.read(settingsProvider).state().currencyCode;
  for (QAbstractButton* card : m_cards) {
    const bool selected = card->objectName() == QStringLiteral("currencyCard_") + stored;
    // Only cards whose state differs are touched: going from USD to EUR changes those two and
    // leaves the other nine alone. The cast holds because the constructor puts nothing but
    // CurrencyCard objects into m_cards.
    if (card->property("selected").toBool() != selected) static_cast<CurrencyCard*>(card)->setSelected(selected);
  }
}
