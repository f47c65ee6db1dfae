/*
 * Edits the receipt's header and footer texts and its three display switches, with a live preview
 * below. The two kinds of input are stored differently: a switch is sent to the settings notifier
 * as soon as it is toggled, while the texts wait in their fields for the save button. render()
 * joins both sources, taking switches and business details from the settings state and the texts
 * from the fields. It runs on each text change and on each settings change, so the preview can
 * show text that is not stored yet.
 */
#include "features/settings/presentation/screens/receipt_settings_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Made without text, as render() fills the line. Wrapping keeps a long address or footer inside
// the preview instead of widening it.
QLabel* previewLine(const QString& objectName, ui::Text role, QWidget* parent) {
  auto* line = ui::label(QString(), role, ui::Tone::Normal, parent);
  line->setObjectName(objectName);
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  return line;
}

}  // namespace

ReceiptSettingsScreen::ReceiptSettingsScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("receiptSettingsScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Receipt Settings"), QStringLiteral("receiptSettingsBody"));

  // Read once: the fields are not refilled while the page is open.
  const ReceiptSettings stored = container.read(settingsProvider).state().receiptSettings;
  auto* content = settingsui::card(QStringLiteral("receiptContentCard"), this);
  auto* contentColumn = settingsui::cardColumn(content, ui::kGap);
  contentColumn->addWidget(settingsui::heading(QStringLiteral("Receipt Content"), content));
  contentColumn->addSpacing(ui::kGapSmall);
  m_header = settingsui::textArea(contentColumn, QStringLiteral("Receipt Header"), AppIcons::line(LineIcon::TextBlock),
                                  QStringLiteral("receiptHeaderField"), 3, stored.header,
                                  QStringLiteral("e.g. Welcome to our store!"));
  m_footer = settingsui::textArea(contentColumn, QStringLiteral("Receipt Footer"), AppIcons::line(LineIcon::TextBlock),
                                  QStringLiteral("receiptFooterField"), 3, stored.footer,
                                  QStringLiteral("e.g. Thank you for your business!"));
  column->addWidget(content);

  auto* switches = settingsui::card(QStringLiteral("receiptSwitchesCard"), this);
  auto* switchColumn = ui::column(0, switches);
  switchColumn->setContentsMargins(ui::margins(0, ui::kGapSmall));
  m_showLogo =
      new SwitchTile(AppIcons::line(LineIcon::Gallery), QStringLiteral("Show Logo"),
                     QStringLiteral("Display business logo on receipt"), QStringLiteral("showLogoSwitch"), switches);
  m_showAddress = new SwitchTile(AppIcons::line(LineIcon::Location), QStringLiteral("Show Address"),
                                 QStringLiteral("Display business address on receipt"),
                                 QStringLiteral("showAddressSwitch"), switches);
  m_showPhone =
      new SwitchTile(AppIcons::line(LineIcon::Call), QStringLiteral("Show Phone"),
                     QStringLiteral("Display phone number on receipt"), QStringLiteral("showPhoneSwitch"), switches);
  switchColumn->addWidget(m_showLogo);
  switchColumn->addWidget(settingsui::divider(switches));
  switchColumn->addWidget(m_showAddress);
  switchColumn->addWidget(settingsui::divider(switches));
  switchColumn->addWidget(m_showPhone);
  column->addWidget(switches);
  // A switch stores only itself: the settings as last shown with that one value changed,
  // never the header or footer typed but not saved.
  const auto storeSwitch = [this](ReceiptSettings::Changes change) {
    // Reads the state at the moment of the toggle, not the copy taken when the page was built.
    // With logo on and phone off, switching the phone on sends both as on; building on the old
    // copy could undo a switch changed since.
    const ReceiptSettings next = m_container.read(settingsProvider).state().receiptSettings.copyWith(change);
    async::start(m_container.read(settingsProvider).updateReceiptSettings(next), QStringLiteral("Receipt switch save"));
  };
  // The designated initialiser names one member and leaves the others of Changes at their
  // defaults, which is how copyWith() knows to change that setting only.
  connect(m_showLogo, &SwitchTile::toggled, this, [storeSwitch](bool on) { storeSwitch({.showLogo = on}); });
  connect(m_showAddress, &SwitchTile::toggled, this, [storeSwitch](bool on) { storeSwitch({.showAddress = on}); });
  connect(m_showPhone, &SwitchTile::toggled, this, [storeSwitch](bool on) { storeSwitch({.showPhone = on}); });

  auto* previewCard = settingsui::card(QStringLiteral("receiptPreviewCard"), this);
  auto* previewColumn = settingsui::cardColumn(previewCard, ui::kGap);
  previewColumn->addWidget(settingsui::heading(QStringLiteral("Preview"), previewCard));
  auto* preview = new QFrame(previewCard);
  preview->setObjectName(QStringLiteral("receiptPreview"));
  auto* lines = ui::column(6, preview);
  lines->setContentsMargins(ui::margins(ui::kGapLarge));
  m_previewLogo = new QLabel(preview);
  m_previewLogo->setObjectName(QStringLiteral("previewLogo"));
  // The icon is drawn once, in the text colour of the theme current at this moment and at the
  // widget's pixel ratio, so it stays sharp on high-density screens. render() only shows or hides
  // it.
  m_previewLogo->setPixmap(
      AppIcons::line(LineIcon::Shop).pixmap(36, AppTheme::current().colors().text, preview->devicePixelRatioF()));
  m_previewLogo->setAlignment(Qt::AlignCenter);
  lines->addWidget(m_previewLogo);
  m_previewName = previewLine(QStringLiteral("previewName"), ui::Text::Body, preview);
  // font() gives no way to change the label's font in place, so a copy is altered and set back.
  // Starting from the label's own font keeps its family.
  QFont bold = m_previewName->font();
  bold.setWeight(QFont::Bold);
  bold.setPixelSize(16);
  m_previewName->setFont(bold);
  lines->addWidget(m_previewName);
  m_previewAddress = previewLine(QStringLiteral("previewAddress"), ui::Text::Caption, preview);
  m_previewPhone = previewLine(QStringLiteral("previewPhone"), ui::Text::Caption, preview);
  m_previewHeader = previewLine(QStringLiteral("previewHeader"), ui::Text::Caption, preview);
  // The order of this list is the order on the receipt: address, phone, then header, all beneath
  // the business name.
  for (QLabel* small : {m_previewAddress, m_previewPhone, m_previewHeader}) {
    ui::setTone(small, ui::Tone::Normal);
    lines->addWidget(small);
  }
  lines->addSpacing(ui::kGapSmall);
  lines->addWidget(settingsui::divider(preview));
  // Stands in for the sold items, which this page has no data for; its text is fixed and render()
  // leaves it alone.
  auto* items = ui::label(QStringLiteral("--- Receipt Items ---"), ui::Text::Caption, ui::Tone::Muted, preview);
  items->setObjectName(QStringLiteral("previewItems"));
  items->setAlignment(Qt::AlignCenter);
  lines->addWidget(items);
  lines->addWidget(settingsui::divider(preview));
  lines->addSpacing(ui::kGapSmall);
  m_previewFooter = previewLine(QStringLiteral("previewFooter"), ui::Text::Caption, preview);
  ui::setTone(m_previewFooter, ui::Tone::Normal);
  lines->addWidget(m_previewFooter);
  previewColumn->addWidget(preview);
  column->addWidget(previewCard);

  auto* save =
      settingsui::saveButton(QStringLiteral("saveReceiptSettingsButton"), QStringLiteral("Save Changes"), this);
  column->addWidget(save);
  column->addStretch(1);
  // The explicit this-> is needed: the local button is also called save and would hide the method
  // inside the lambda.
  connect(save, &QPushButton::clicked, this,
          [this] { async::start(this->save(), QStringLiteral("Receipt settings save")); });
  // Every edit redraws the preview from the fields. render() does not write to these two fields,
  // so the signal cannot set itself off again.
  connect(m_header, &QPlainTextEdit::textChanged, this, &ReceiptSettingsScreen::render);
  connect(m_footer, &QPlainTextEdit::textChanged, this, &ReceiptSettingsScreen::render);

  m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
}

// Sets everything from current values and keeps no state of its own, so it may be called at any
// time and in any order with the other methods.
void ReceiptSettingsScreen::render() {
  const AppSettings& s = m_container.read(settingsProvider).state();
  const ReceiptSettings& r = s.receiptSettings;
  const BusinessInfo& b = s.businessInfo;
  m_showLogo->setOn(r.showLogo);
  m_showAddress->setOn(r.showAddress);
  m_showPhone->setOn(r.showPhone);

  m_previewLogo->setVisible(r.showLogo);
  m_previewName->setText(b.name);  // shown even when empty
  m_previewAddress->setText(b.address);
  // Needs both the switch and a value: with Show Address on and no address stored the line is
  // hidden, so no blank row is left in the preview. The phone line follows the same rule.
  m_previewAddress->setVisible(r.showAddress && !b.address.isEmpty());
  m_previewPhone->setText(b.phone);
  m_previewPhone->setVisible(r.showPhone && !b.phone.isEmpty());
  // Trimmed just as save() does it, so the preview matches what will be stored: "  Hello  "
  // appears as "Hello", and a text of spaces hides its line.
  const QString header = m_header->toPlainText().trimmed();
  m_previewHeader->setText(header);
  m_previewHeader->setVisible(!header.isEmpty());
  const QString footer = m_footer->toPlainText().trimmed();
  m_previewFooter->setText(footer);
  m_previewFooter->setVisible(!footer.isEmpty());
}

// Reads the fields before the wait, so text typed while the update runs is not part of this save.
// The field itself is not rewritten and keeps any outer spaces that the stored text has lost.
QCoro::Task<void> ReceiptSettingsScreen::save() {
  QPointer self(this);
  // The stored settings as they are now, so switch changes made on this page survive.
  const ReceiptSettings next = m_container.read(settingsProvider)
                                   .state()
                                   .receiptSettings.copyWith({.header = m_header->toPlainText().trimmed(),
                                                              .footer = m_footer->toPlainText().trimmed()});
  co_await m_container.read(settingsProvider).updateReceiptSettings(next);
  // The user may have left during the wait. The stored update does not depend on the page, so only
  // the redraw and the notice are skipped.
  if (!AppNavigator::isShown(self)) co_return;
  render();
  // Takes down a notice still on display, such as that of a save just before, so the new one takes
  // its place.
  SnackBar::hideCurrent(this);
  SnackBar::show(this, QStringLiteral("Receipt settings saved"));
}
