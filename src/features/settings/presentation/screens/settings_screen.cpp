/*
 * Draws the scrolling settings page and keeps its tiles in step with the stored settings and the
 * theme mode. The constructor queues the sections as build steps; the last step subscribes to both
 * providers, and from then on a change in either runs render(), which rewrites the tiles. Presses
 * start coroutines that open a page, store a switch or run a dialog. Such a coroutine can outlast
 * the screen, so those that use members after a wait test a guarded pointer first. When storing a
 * switch fails, render() puts it back to the stored value.
 */
#include "features/settings/presentation/screens/settings_screen.h"

#include "core/providers/auth_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/api_service.h"
#include "core/services/biometric_service.h"
#include "core/services/update_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/widgets/update_dialog.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/settings/presentation/screens/business_info_screen.h"
#include "features/settings/presentation/screens/categories_screen.h"
#include "features/settings/presentation/screens/change_pin_screen.h"
#include "features/settings/presentation/screens/currency_screen.h"
#include "features/settings/presentation/screens/default_discount_screen.h"
#include "features/settings/presentation/screens/help_support_screen.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "features/settings/presentation/screens/privacy_policy_screen.h"
#include "features/settings/presentation/screens/profile_edit_screen.h"
#include "features/settings/presentation/screens/receipt_settings_screen.h"
#include "features/settings/presentation/screens/tax_settings_screen.h"
#include "features/settings/presentation/screens/terms_of_service_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/toggle_switch.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

#include <initializer_list>
#include <type_traits>

namespace {

// One row of the theme table: the mode to store, its name in the drop-down, and the subtitle and
// icon the Theme tile shows while that mode is in force.
struct ThemeChoice {
  ThemeMode mode;
  const char* item;
  const char* subtitle;
  char32_t icon;
};
// The order matters: the drop-down gets its items from this table in turn, so item index and row
// index are the same number, both when a choice is stored and when render() selects one. The first
// row is also the fallback of choiceFor().
constexpr ThemeChoice kThemeChoices[] = {
    {ThemeMode::system, "System", "System default", LineIcon::Mobile},
    {ThemeMode::light, "Light", "Light mode", LineIcon::Sun1},
    {ThemeMode::dark, "Dark", "Dark mode", LineIcon::Moon},
};

// Returns a reference into kThemeChoices, not a copy, because render() works out the drop-down
// index from its address. A mode missing from the table gives the first row, System.
const ThemeChoice& choiceFor(ThemeMode mode) {
  for (const ThemeChoice& c : kThemeChoices)
    if (c.mode == mode) return c;
  return kThemeChoices[0];
}

// A section title above its card.
QLabel* sectionHeader(const QString& title, QWidget* parent) {
  auto* label = ui::label(title, ui::Text::Body, ui::Tone::Primary, parent);
  // The label's own font is copied and only its size and weight are changed, so the family stays
  // as ui::label() left it.
  QFont bold = label->font();
  bold.setPixelSize(14);
  bold.setWeight(QFont::Bold);
  label->setFont(bold);
  label->setContentsMargins(ui::kGapSmall, 0, 0, 0);
  return label;
}

// Lays `entries` (made inside `card`) out one under another, dividers between them.
QFrame* fillCard(QFrame* card, std::initializer_list<QWidget*> entries) {
  auto* column = ui::column(0, card);
  column->setContentsMargins(ui::margins(0, ui::kGapSmall));
  bool first = true;
  for (QWidget* entry : entries) {
    // The divider goes before an entry unless it is the first, so n entries get n - 1 dividers:
    // the three General tiles get two, and the single tile under Data gets none.
    if (!first) column->addWidget(settingsui::divider(card));
    column->addWidget(entry);
    first = false;
  }
  return card;
}

// Returns a factory rather than a page, so a page is made only when its tile is pressed, and a new
// one for each press. The branch is picked at compile time by whether the page can be made from a
// container. The container is captured by reference and has to outlive the factory.
template <typename Page>
std::function<QWidget*()> pageOf(state::ProviderContainer& container) {
  if constexpr (std::is_constructible_v<Page, state::ProviderContainer&>)
    return [&container] { return new Page(container); };
  else
    return [] { return new Page; };
}

}  // namespace

// Lays out the fixed frame, a title bar over a scroll area, and queues the sections. The members
// that point at tiles and switches are first assigned in the queued steps, not here, so code that
// uses them belongs in or after the step that makes them.
SettingsScreen::SettingsScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("settingsScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = ui::column(0, this);
  outer->addLayout(ui::titleBar(QStringLiteral("Settings"), QStringLiteral("settingsTitle")));
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("settingsScroll"));
  // The scroll area fits the holder to its viewport while the body inside is capped at kMaxWidth,
  // so a wide window adds space beside the body instead of stretching the tiles.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* holder = new QWidget(scroll);
  auto* centring = ui::row(0, holder);
  auto* body = new QWidget(holder);
  body->setObjectName(QStringLiteral("settingsBody"));
  body->setMaximumWidth(settingsui::kMaxWidth);
  centring->addWidget(body);
  auto* column = ui::column(ui::kGap, body);
  column->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGapLarge, ui::kGapSection);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);

  // The sections come a few a turn (StagedBuild), in their order, under the title bar
  // the first frame shows.
  auto* build = new StagedBuild(this);
  // Each section's tiles are made inside its card (tile() puts them in m_tileCard): a
  // tile moved into a card once made had its whole style inherited again, child by child.
  const auto card = [this, body](const QString& name) { m_tileCard = settingsui::card(name, body); };
  // Has to follow card() and the tile() calls of the same section: it fills the card m_tileCard
  // points at, and the next card() call replaces that pointer.
  const auto section = [this, column, body](const QString& title, std::initializer_list<QWidget*> entries) {
    column->addSpacing(ui::kGapLarge);
    column->addWidget(sectionHeader(title, body));
    column->addWidget(fillCard(m_tileCard, entries));
  };
  // Turns a page factory into a click handler. The handler keeps the factory and passes a copy to
  // each navigate() call, so the same tile can open its page again and again.
  const auto open = [this](std::function<QWidget*()> make, const QString& what) {
    return [this, make = std::move(make), what] { async::start(navigate(make), QStringLiteral("Opening ") + what); };
  };

  // The steps copy the helper lambdas and layout pointers instead of referring to them, since
  // these are locals of the constructor and a step can run after it has returned. The order of the
  // steps counts too: the second uses the drop-down made here.
  build->then([this, column, card, section] {
    buildHeader(column);
    // Account
    card(QStringLiteral("accountSection"));
    m_profile = tile(LineIcon::UserEdit, QStringLiteral("Edit Profile"), QString(), QStringLiteral("editProfileTile"));
    connect(m_profile, &QAbstractButton::clicked, this,
            [this] { async::start(openProfile(), QStringLiteral("Opening the profile editor")); });
    section(QStringLiteral("Account"), {m_profile});

    // Appearance
    card(QStringLiteral("appearanceSection"));
    // The icon of the first row and the empty subtitle are only a start; render() sets both for
    // the stored mode.
    m_themeTile = tile(kThemeChoices[0].icon, QStringLiteral("Theme"), QString(), QStringLiteral("themeTile"));
    m_themeChoice = new QComboBox(m_themeTile);
    m_themeChoice->setObjectName(QStringLiteral("themeChoice"));
    m_themeChoice->setAccessibleName(QStringLiteral("Theme"));
    for (const ThemeChoice& c : kThemeChoices) m_themeChoice->addItem(QString::fromLatin1(c.item));
    m_themeChoice->setMinimumHeight(36);
    m_themeTile->setTrailing(m_themeChoice);
    // QComboBox emits activated when the user picks an item, not when setCurrentIndex() is called,
    // so showing the stored mode does not store it again. Picking "Dark" gives index 2, which
    // stores ThemeMode::dark.
    connect(m_themeChoice, &QComboBox::activated, this, [this](int index) {
      if (index < 0 || index >= int(std::size(kThemeChoices))) return;
      async::start(m_container.read(themeModeProvider).setThemeMode(kThemeChoices[index].mode),
                   QStringLiteral("Theme choice"));
    });
    section(QStringLiteral("Appearance"), {m_themeTile});
  });
  // The theme choice is the first drop-down most sessions draw, and the first draw of one
  // reads the sheet's arrow picture (an SVG) and keeps it for every drop-down after: in
  // the screen's first paint that held the loop 2.6 ms more. The style draws it once here,
  // in a turn of its own, into a picture nobody sees (the drop-down itself is not painted).
  build->then([this] {
    // Polishing comes first because it applies the style to the drop-down; the size hint and the
    // option filled in below then match how it will be drawn.
    m_themeChoice->ensurePolished();
    QStyleOptionComboBox option;
    option.initFrom(m_themeChoice);
    option.rect = QRect(QPoint(), m_themeChoice->sizeHint());
    // All parts are asked for because the arrow, whose picture this step is meant to load, is one
    // of them.
    option.subControls = QStyle::SC_All;
    option.currentText = m_themeChoice->currentText();
    QPixmap scratch(option.rect.size());
    scratch.fill(Qt::transparent);
    QPainter painter(&scratch);
    m_themeChoice->style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, m_themeChoice);
  });
  build->then([this, card, section, open] {
    state::ProviderContainer& container = m_container;

    // General
    card(QStringLiteral("generalSection"));
    m_businessInfo =
        tile(LineIcon::Building, QStringLiteral("Business Information"), QString(), QStringLiteral("businessInfoTile"));
    connect(m_businessInfo, &QAbstractButton::clicked, this,
            open(pageOf<BusinessInfoScreen>(container), QStringLiteral("Business Information")));
    m_currency = tile(LineIcon::MoneyRecive, QStringLiteral("Currency"), QString(), QStringLiteral("currencyTile"));
    connect(m_currency, &QAbstractButton::clicked, this,
            open(pageOf<CurrencyScreen>(container), QStringLiteral("Currency")));
    m_tax =
        tile(LineIcon::PercentageCircle, QStringLiteral("Tax Settings"), QString(), QStringLiteral("taxSettingsTile"));
    connect(m_tax, &QAbstractButton::clicked, this,
            open(pageOf<TaxSettingsScreen>(container), QStringLiteral("Tax Settings")));
    section(QStringLiteral("General"), {m_businessInfo, m_currency, m_tax});

    // Sales & POS
    card(QStringLiteral("salesSection"));
    // The receipt and printer tiles stay local because their subtitles are fixed, while m_discount
    // is a member so that render() can write the current discount into it.
    auto* receipt = tile(LineIcon::Receipt1, QStringLiteral("Receipt Settings"), QStringLiteral("Header, footer, logo"),
                         QStringLiteral("receiptSettingsTile"));
    connect(receipt, &QAbstractButton::clicked, this,
            open(pageOf<ReceiptSettingsScreen>(container), QStringLiteral("Receipt Settings")));
    auto* printer = tile(LineIcon::Printer, QStringLiteral("Printer Setup"),
                         QStringLiteral("Configure receipt printer"), QStringLiteral("printerSetupTile"));
    connect(printer, &QAbstractButton::clicked, this,
            open(pageOf<PrinterSetupScreen>(container), QStringLiteral("Printer Setup")));
    m_discount = tile(LineIcon::DiscountShape, QStringLiteral("Default Discount"), QString(),
                      QStringLiteral("defaultDiscountTile"));
    connect(m_discount, &QAbstractButton::clicked, this,
            open(pageOf<DefaultDiscountScreen>(container), QStringLiteral("Default Discount")));
    section(QStringLiteral("Sales & POS"), {receipt, printer, m_discount});
  });
  build->then([this, card, section, open] {
    state::ProviderContainer& container = m_container;

    // Inventory
    card(QStringLiteral("inventorySection"));
    // switchTile() puts the new switch into the member passed to it, here m_lowStockAlerts, so
    // that render() can set it later. The last argument is the setter to run; it reads the
    // notifier from the container at each toggle instead of holding on to one.
    auto* lowStock =
        switchTile(LineIcon::Warning2, QStringLiteral("Low Stock Alerts"),
                   QStringLiteral("Get notified when stock is low"), QStringLiteral("lowStockAlerts"), m_lowStockAlerts,
                   [this](bool on) { return m_container.read(settingsProvider).setLowStockAlerts(on); });
    auto* categories = tile(LineIcon::Category, QStringLiteral("Categories"),
                            QStringLiteral("Manage product categories"), QStringLiteral("categoriesTile"));
    connect(categories, &QAbstractButton::clicked, this,
            open(pageOf<CategoriesScreen>(container), QStringLiteral("Categories")));
    auto* barcode =
        switchTile(LineIcon::Barcode, QStringLiteral("Barcode Scanner"),
                   QStringLiteral("Enable camera barcode scanning"), QStringLiteral("barcodeScanner"), m_barcodeScanner,
                   [this](bool on) { return m_container.read(settingsProvider).setBarcodeScanner(on); });
    section(QStringLiteral("Inventory"), {lowStock, categories, barcode});

    // Notifications
    card(QStringLiteral("notificationsSection"));
    auto* push = switchTile(LineIcon::Notification, QStringLiteral("Push Notifications"),
                            QStringLiteral("Receive alerts and updates"), QStringLiteral("pushNotifications"),
                            m_pushNotifications,
                            [this](bool on) { return m_container.read(settingsProvider).setPushNotifications(on); });
    auto* email =
        switchTile(LineIcon::Sms, QStringLiteral("Email Notifications"), QStringLiteral("Daily reports and summaries"),
                   QStringLiteral("emailNotifications"), m_emailNotifications,
                   [this](bool on) { return m_container.read(settingsProvider).setEmailNotifications(on); });
    section(QStringLiteral("Notifications"), {push, email});

    // Data
    card(QStringLiteral("dataSection"));
    auto* reset = tile(LineIcon::Refresh2, QStringLiteral("Reset Data"), QStringLiteral("Clear all application data"),
                       QStringLiteral("resetDataTile"));
    reset->setTitleColor(AppColors::red);
    // A press only opens the question; showResetDialog() resets nothing until it has been answered
    // with "Reset".
    connect(reset, &QAbstractButton::clicked, this,
            [this] { async::start(showResetDialog(), QStringLiteral("Settings reset")); });
    section(QStringLiteral("Data"), {reset});
  });
  build->then([this, card, section, open] {
    state::ProviderContainer& container = m_container;

    // Security
    card(QStringLiteral("securitySection"));
    // Made without a title because the title depends on whether a PIN is set; render() writes "Set
    // PIN" or "Change PIN" from m_pinSet.
    m_pin = tile(LineIcon::Lock, QString(), QString(), QStringLiteral("pinTile"));
    connect(m_pin, &QAbstractButton::clicked, this, open(pageOf<ChangePinScreen>(container), QStringLiteral("PIN")));
    auto* biometric =
        tile(LineIcon::FingerScan, QStringLiteral("Biometric Lock"),
             QStringLiteral("Use Windows Hello, fingerprint, or face unlock"), QStringLiteral("biometricLockTile"));
    // The switch and the spinner share one trailing widget, so render() can swap them by
    // visibility alone while the tile's trailing part stays the same.
    auto* biometricEnd = new QWidget(biometric);
    auto* biometricRow = ui::row(0, biometricEnd);
    m_biometricLock = new ToggleSwitch(biometricEnd);
    m_biometricLock->setObjectName(QStringLiteral("biometricLockSwitch"));
    m_biometricLock->setAccessibleName(QStringLiteral("Biometric Lock"));
    biometricRow->addWidget(m_biometricLock);
    m_biometricSpinner = new BusyIndicator(20, {}, 2, biometricEnd);
    m_biometricSpinner->setObjectName(QStringLiteral("biometricLockSpinner"));
    biometricRow->addWidget(m_biometricSpinner);
    biometric->setTrailing(biometricEnd);
    connect(m_biometricLock, &ToggleSwitch::toggled, this,
            [this](bool on) { async::start(toggleBiometricLock(on), QStringLiteral("Biometric lock switch")); });
    // During a setup the spinner stands in for the switch, so a press on the tile must not flip
    // the hidden switch.
    connect(biometric, &QAbstractButton::clicked, this, [this] {
      if (!m_biometricBusy) m_biometricLock->toggle();
    });
    section(QStringLiteral("Security"), {m_pin, biometric});

    // About
    card(QStringLiteral("aboutSection"));
    m_appVersion =
        tile(LineIcon::InfoCircle, QStringLiteral("App Version"), QString(), QStringLiteral("appVersionTile"));
    m_checkForUpdates =
        tile(LineIcon::RefreshCircle, QStringLiteral("Check for Updates"),
             QStringLiteral("Download the latest Varnok version"), QStringLiteral("checkForUpdatesTile"));
    // Hidden at first because it belongs in the tile only while a check runs; render() makes it
    // the trailing widget then.
    m_updateSpinner = new BusyIndicator(20, {}, 2, m_checkForUpdates);
    m_updateSpinner->setObjectName(QStringLiteral("updateCheckSpinner"));
    m_updateSpinner->hide();
    connect(m_checkForUpdates, &QAbstractButton::clicked, this,
            [this] { async::start(checkForUpdatesManually(), QStringLiteral("Manual update check")); });
    auto* help =
        tile(LineIcon::MessageQuestion, QStringLiteral("Help & Support"),
             QStringLiteral("Website, downloads, FAQs and contact support"), QStringLiteral("helpSupportTile"));
    connect(help, &QAbstractButton::clicked, this,
            open(pageOf<HelpSupportScreen>(container), QStringLiteral("Help & Support")));
    auto* privacy = tile(LineIcon::DocumentText, QStringLiteral("Privacy Policy"),
                         QStringLiteral("Read the Varnok privacy policy"), QStringLiteral("privacyPolicyTile"));
    connect(privacy, &QAbstractButton::clicked, this,
            open(pageOf<PrivacyPolicyScreen>(container), QStringLiteral("Privacy Policy")));
    auto* terms = tile(LineIcon::ShieldTick, QStringLiteral("Terms of Service"),
                       QStringLiteral("View Varnok terms and conditions"), QStringLiteral("termsOfServiceTile"));
    connect(terms, &QAbstractButton::clicked, this,
            open(pageOf<TermsOfServiceScreen>(container), QStringLiteral("Terms of Service")));
    section(QStringLiteral("About"), {m_appVersion, m_checkForUpdates, help, privacy, terms});
  });
  build->then([this, column, card] {
    state::ProviderContainer& container = m_container;

    // Sign out, in a card of its own.
    card(QStringLiteral("signOutSection"));
    auto* signOut = tile(LineIcon::Logout, QStringLiteral("Sign Out"), QStringLiteral("Sign out of your account"),
                         QStringLiteral("signOutTile"));
    signOut->setTitleColor(AppColors::red);
    connect(signOut, &QAbstractButton::clicked, this,
            [this] { async::start(showSignOutDialog(), QStringLiteral("Sign-out")); });
    column->addSpacing(ui::kGapLarge);
    // Filled directly rather than through section(), because this card has no title above it.
    column->addWidget(fillCard(m_tileCard, {signOut}));
    column->addStretch(1);
    // The last card is done. A tile made after this would get the screen itself as its parent, see
    // tile().
    m_tileCard = nullptr;

    // The installed version is known at once here; a package that cannot be read keeps
    // the waiting text.
    try {
      // Version 1.4.0 with build number 12 reads "Installed v1.4.0+12". An empty version or an
      // exception leaves m_versionText as it was, and render() shows the waiting text while that
      // is empty.
      const PackageInfo package = m_container.read(updateServiceProvider)->packageInfo();
      if (!package.version.isEmpty())
        m_versionText = QStringLiteral("Installed v") + package.version + u'+' + package.buildNumber;
    } catch (...) {}

    // The listeners come after the last tile has been made because render() writes to widgets from
    // nearly all the steps and expects them to exist. checkPinStatus() ends in render() as well,
    // so it has to wait for the same point.
    m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
    m_theme = container.listen(themeModeProvider, [this](ThemeModeNotifier&) { render(); });
    async::start(checkPinStatus(), QStringLiteral("PIN status check"));
  });
}

// Builds the card at the top of the page. The business name starts empty and is filled by
// render(); the edit button opens the same page as the Business Information tile, through the same
// navigate(). The card is not made of tiles, so m_tileCard plays no part in it.
void SettingsScreen::buildHeader(QVBoxLayout* column) {
  auto* card = settingsui::card(QStringLiteral("businessHeader"), this);
  auto* row = ui::row(ui::kGapLarge, card);
  row->setContentsMargins(ui::kGapXLarge, ui::kGapXLarge, ui::kGapMedium, ui::kGapXLarge);
  row->addWidget(settingsui::iconAvatar(AppIcons::line(LineIcon::Shop), 56, card));
  auto* texts = ui::column(ui::kGapTiny);
  m_businessName = ui::label(QString(), ui::Text::Subtitle, ui::Tone::Normal, card);
  m_businessName->setObjectName(QStringLiteral("headerBusinessName"));
  m_businessName->setWordWrap(true);
  texts->addWidget(m_businessName);
  texts->addWidget(ui::label(QStringLiteral("Point of Sale System"), ui::Text::Caption, ui::Tone::Muted, card));
  row->addLayout(texts, 1);
  auto* edit = ui::iconButton(AppIcons::line(LineIcon::Edit2), QStringLiteral("Edit business information"),
                              QStringLiteral("editBusinessButton"), 22, card);
  row->addWidget(edit);
  connect(edit, &QToolButton::clicked, this, [this] {
    async::start(navigate(pageOf<BusinessInfoScreen>(m_container)), QStringLiteral("Opening Business Information"));
  });
  column->addWidget(card);
}

// Makes a tile inside the card of the section being built, or inside the screen when no card is
// open. That is why card() has to run before the tiles of its section are made.
SettingsTile* SettingsScreen::tile(char32_t icon, const QString& title, const QString& subtitle, const QString& name) {
  // The cast gives both arms of the conditional one type, as neither pointer type converts to the
  // other by itself.
  return new SettingsTile(AppIcons::line(icon), title, subtitle, name,
                          m_tileCard ? static_cast<QWidget*>(m_tileCard) : this);
}

// Makes a tile with a switch at its end and hands the switch back through toggle. Both object
// names are built from name: "lowStockAlerts" gives "lowStockAlertsTile" and
// "lowStockAlertsSwitch". The handler keeps its own copy of store, since it runs after this call
// has returned.
SettingsTile* SettingsScreen::switchTile(char32_t icon, const QString& title, const QString& subtitle,
                                         const QString& name, ToggleSwitch*& toggle,
                                         std::function<QCoro::Task<void>(bool)> store) {
  SettingsTile* entry = tile(icon, title, subtitle, name + QStringLiteral("Tile"));
  auto* toggleSwitch = new ToggleSwitch(entry);
  toggleSwitch->setObjectName(name + QStringLiteral("Switch"));
  toggleSwitch->setAccessibleName(title);
  entry->setTrailing(toggleSwitch);
  toggle = toggleSwitch;
  connect(toggleSwitch, &ToggleSwitch::toggled, this,
          [this, store](bool on) { async::start(storeSwitch(store, on), QStringLiteral("Settings switch")); });
  // The whole entry toggles its switch, as the switch entries of the other settings pages do.
  connect(entry, &QAbstractButton::clicked, toggleSwitch, &ToggleSwitch::toggle);
  return entry;
}

// Writes the stored settings, the theme mode and the flags kept in this class into the tiles. It
// changes nothing in the store, so it can run as often as needed, but only once the build steps
// have made the widgets. A flag changed elsewhere in this class shows only after another call.
void SettingsScreen::render() {
  const AppSettings& s = m_container.read(settingsProvider).state();
  const ThemeChoice& theme = choiceFor(m_container.read(themeModeProvider).state());
  const ApiService* api = m_container.read(apiServiceProvider);

  m_businessName->setText(s.businessInfo.name);
  // Without an API service or a signed-in user the subtitle is left empty.
  m_profile->setSubtitle(api && api->user() ? api->user()->email : QString());
  m_themeTile->setSubtitle(QString::fromLatin1(theme.subtitle));
  m_themeTile->setGlyph(AppIcons::line(theme.icon));
  {
    const QSignalBlocker quiet(m_themeChoice);
    // theme refers to a row of the table itself, so its distance from the start is the item index:
    // for dark that is &kThemeChoices[2] - kThemeChoices = 2.
    m_themeChoice->setCurrentIndex(int(&theme - kThemeChoices));
  }
  m_businessInfo->setSubtitle(s.businessInfo.name);
  // A symbol "$" with the code "USD" reads "$ - USD".
  m_currency->setSubtitle(s.currencySymbol + QStringLiteral(" - ") + s.currencyCode);
  m_tax->setSubtitle(s.taxEnabled ? QStringLiteral("VAT rate: ") + settingsui::oneDecimal(s.taxRate) + u'%'
                                  : QStringLiteral("Tax disabled"));
  // Zero means that no discount is set, so it gets words instead of "0%".
  m_discount->setSubtitle(s.defaultDiscount > 0 ? settingsui::oneDecimal(s.defaultDiscount) + u'%'
                                                : QStringLiteral("No default discount"));
  const std::pair<ToggleSwitch*, bool> switches[] = {{m_lowStockAlerts, s.lowStockAlerts},
                                                     {m_barcodeScanner, s.barcodeScanner},
                                                     {m_pushNotifications, s.pushNotifications},
                                                     {m_emailNotifications, s.emailNotifications},
                                                     {m_biometricLock, s.biometricLock}};
  for (const auto& [toggle, on] : switches) {
    // Blocked while the value is written, because a toggled signal from here would start storing a
    // value that was just read from the store.
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
  }
  m_pin->titleLabel()->setText(m_pinSet ? QStringLiteral("Change PIN") : QStringLiteral("Set PIN"));
  // This tile's title changes after it is made, so the name given to assistive tools has to be set
  // again with it.
  m_pin->setAccessibleName(m_pin->titleLabel()->text());
  m_pin->setSubtitle(m_pinSet ? QStringLiteral("Update your security PIN") : QStringLiteral("Set a security PIN"));
  // The same flag drives both lines, so either the switch or the spinner is visible, not both.
  m_biometricLock->setVisible(!m_biometricBusy);
  m_biometricSpinner->setVisible(m_biometricBusy);
  m_appVersion->setSubtitle(m_versionText.isEmpty() ? QStringLiteral("Checking version...") : m_versionText);
  m_checkForUpdates->setTrailing(m_checkingForUpdates ? m_updateSpinner : nullptr);
}

// Takes down the bar now showing before the failure is put up, so an older message does not stand
// in its way. The callers test first that the screen is still shown.
void SettingsScreen::showFailure(const QString& text) {
  SnackBar::hideCurrent(this);
  SnackBar::show(this, text, SnackKind::Failure);
}

// Reads from the PIN service whether a PIN is set and keeps the answer in m_pinSet for render().
// It runs at the end of the build, after a page opened through navigate() and after a reset, since
// the answer may have changed by then.
QCoro::Task<void> SettingsScreen::checkPinStatus() {
  QPointer self(this);
  const bool set = co_await m_pinService.isPinSet();
  // self turns null if the screen is destroyed during the wait, so the test has to come before
  // m_pinSet is written.
  if (!AppNavigator::isShown(self)) co_return;
  m_pinSet = set;
  render();
}

// Pushes the page and, when the push has finished, reads the PIN state again, because the PIN page
// is among those opened this way. make is taken by value so that the coroutine owns its copy. It
// is called only after a navigator was found, so no page is made that nothing would take.
QCoro::Task<void> SettingsScreen::navigate(std::function<QWidget*()> make) {
  QPointer self(this);
  AppNavigator* navigator = AppNavigator::of(this);
  if (!navigator) co_return;
  co_await navigator->push(make(), slideRoute());
  if (!AppNavigator::isShown(self)) co_return;
  co_await checkPinStatus();
}

// Opens the editor without the PIN check that navigate() makes afterwards. No member is used after
// the wait, so no guarded pointer is needed here.
QCoro::Task<void> SettingsScreen::openProfile() {
  AppNavigator* navigator = AppNavigator::of(this);
  if (!navigator) co_return;
  co_await navigator->push(new ProfileEditScreen(m_container), slideRoute());
}

// Runs the setter of a switch made by switchTile(). A change that was stored reaches the tiles
// through the settings listener, so success ends here; a failure is reported only while the screen
// is shown.
QCoro::Task<void> SettingsScreen::storeSwitch(std::function<QCoro::Task<void>(bool)> store, bool on) {
  QPointer self(this);
  bool failed = false;
  try {
    co_await store(on);
  } catch (...) {
    failed = true;
  }
  if (!failed || !AppNavigator::isShown(self)) co_return;
  // Nothing changed in the store, so nothing redraws by itself: the switch goes back.
  render();
  showFailure(kSaveFailed);
}

// Turning the lock off only stores the setting. Turning it on takes three checks first: a PIN is
// set, the device supports it and the user has confirmed. The setting is stored only when all
// three pass.
QCoro::Task<void> SettingsScreen::toggleBiometricLock(bool on) {
  // A toggle that arrives during a setup is dropped, and render() returns the switch to the stored
  // value.
  if (m_biometricBusy) {
    render();
    co_return;
  }
  QPointer self(this);
  SettingsNotifier& settings = m_container.read(settingsProvider);
  if (!on) {
    bool failed = false;
    try {
      co_await settings.setBiometricLock(false);
    } catch (...) {
      failed = true;
    }
    if (!AppNavigator::isShown(self)) co_return;
    if (failed) {
      render();
      showFailure(kSaveFailed);
    } else {
      SnackBar::show(this, QStringLiteral("Biometric lock turned off"));
    }
    co_return;
  }

  // Set before the first wait, so a toggle that comes in while the setup is waiting meets the test
  // at the top.
  m_biometricBusy = true;
  render();
  BiometricService* biometrics = m_container.read(biometricServiceProvider);
  QString message;
  bool failed = false;
  try {
    // The chain stops at the first refusal: without a PIN, neither the device nor the user is
    // asked. A refusal is no exception, so it ends with its own message and not with kSaveFailed.
    if (!co_await m_pinService.isPinSet()) {
      message = QStringLiteral("Set a PIN before enabling biometric lock.");
    } else if (!co_await biometrics->isAvailable()) {
      message = QStringLiteral("This device does not have biometric or Windows Hello support.");
    } else if (!co_await biometrics->authenticate(QStringLiteral("Confirm biometric lock setup for Varnok"))) {
      message = QStringLiteral("Biometric setup was not completed.");
    } else {
      co_await settings.setBiometricLock(true);
      message = QStringLiteral("Biometric lock enabled");
    }
  } catch (...) {
    failed = true;
  }
  // Two tests with the flag between them. A destroyed screen must not be written to, but one that
  // lives on without being shown still has to clear the flag, or every later toggle would be
  // dropped.
  if (!self) co_return;
  m_biometricBusy = false;
  if (!AppNavigator::isShown(self)) co_return;
  // The switch shows the stored setting, so after a refused step it is off again.
  render();
  if (failed)
    showFailure(kSaveFailed);
  else
    SnackBar::show(this, message);
}

// Lets one check run at a time: m_checkingForUpdates turns away a second press and makes render()
// show the spinner. When an update is found, the flag stays set until the wait for the update
// dialog is over.
QCoro::Task<void> SettingsScreen::checkForUpdatesManually() {
  if (m_checkingForUpdates) co_return;
  m_checkingForUpdates = true;
  render();
  QPointer self(this);
  bool failed = false;
  try {
    UpdateService* updates = m_container.read(updateServiceProvider);
    const UpdateCheckResult result = co_await updates->checkForUpdate();
    if (!AppNavigator::isShown(self)) co_return;
    if (!result.update) {
      SnackBar::show(this,
                     QStringLiteral("You are up to date (") + result.currentVersionLabel() + QStringLiteral(")."));
    } else {
      // *result.update is read only on this branch, where the test above has shown that it holds
      // an update. An exception from the dialog ends in the same catch as one from the check.
      auto dialog =
          UpdateDialog::show(this, m_container, result.currentBuild(), result.currentVersionLabel(), *result.update);
      co_await std::move(dialog);
    }
  } catch (...) {
    failed = true;
  }
  if (!AppNavigator::isShown(self)) co_return;
  if (failed) showFailure(kUpdateCheckFailed);
  m_checkingForUpdates = false;
  render();
}

// Asks first, then resets the settings and reports the outcome. Success and failure both go on to
// read the PIN state again.
QCoro::Task<void> SettingsScreen::showResetDialog() {
  QPointer self(this);
  // The dialog is made before the wait: GCC 12 cannot keep a braced list inside a co_await.
  const QList<AlertAction> actions{{QStringLiteral("Cancel"), false},
                                   {QStringLiteral("Reset"), true, AlertAction::Style::Destructive}};
  auto dialog = showAlertDialog(this, QStringLiteral("Reset All Data?"), kResetQuestion, actions);
  const QVariant choice = co_await std::move(dialog);
  // Only "Reset" carries true. "Cancel" carries false and an empty QVariant converts to false too,
  // so a dialog that ends without a value resets nothing.
  if (!choice.toBool() || !AppNavigator::isShown(self)) co_return;
  bool failed = false;
  try {
    co_await m_container.read(settingsProvider).resetAll();
  } catch (...) {
    failed = true;
  }
  if (!AppNavigator::isShown(self)) co_return;
  if (failed)
    showFailure(kResetFailed);
  else
    SnackBar::show(this, QStringLiteral("All settings have been reset"));
  // The reset removed the PIN too.
  co_await checkPinStatus();
}

// Asks, signs out, and on success replaces the pages with a new AuthWrapper. A failure leaves the
// pages as they are and is reported if this screen is still shown.
QCoro::Task<void> SettingsScreen::showSignOutDialog() {
  QPointer self(this);
  // Taken now: the gate drops the shell, and this page with it, as soon as the session ends.
  QPointer<AppNavigator> navigator(AppNavigator::of(this));
  // Kept as a local of the coroutine for the same reason as navigator: after a successful sign-out
  // this object may be gone, so the code past that wait uses these two locals and no member.
  state::ProviderContainer* container = &m_container;
  const QList<AlertAction> actions{{QStringLiteral("Cancel"), false},
                                   {QStringLiteral("Sign Out"), true, AlertAction::Style::Destructive}};
  auto dialog =
      showAlertDialog(this, QStringLiteral("Sign Out?"),
                      QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."), actions);
  const QVariant choice = co_await std::move(dialog);
  if (!choice.toBool() || !AppNavigator::isShown(self)) co_return;
  bool failed = false;
  try {
    co_await container->read(authProvider).signOutAndClearPin();
  } catch (...) {
    failed = true;
  }
  if (failed) {
    if (AppNavigator::isShown(self)) showFailure(kSignOutFailed);
    co_return;
  }
  // Null here means that the navigator itself was destroyed during the sign-out, which leaves
  // nothing to show the sign-in page on.
  if (!navigator) co_return;
  // Started as a task of its own and not awaited, since nothing in this coroutine depends on when
  // the change of pages ends.
  async::start(navigator->replaceAll(new AuthWrapper(*container), fadeRoute()),
               QStringLiteral("Showing the sign-in page"));
}
