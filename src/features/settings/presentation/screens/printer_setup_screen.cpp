/*
 * Shows three printing settings and a discovered printer list, with render() as the one place
 * where that state reaches the widgets. The controls do not update the page themselves: they start
 * a write through the settings provider, whose subscription then calls render(). The printer list
 * and its loading flag belong to the screen instead, so loadPrinters() calls render() itself
 * before and after discovery. Since render() also sets controls that can write settings, it blocks
 * their signals while doing so.
 */
#include "features/settings/presentation/screens/printer_setup_screen.h"

#include "core/services/print_paper_size.h"
#include "core/services/printing_platform.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/widgets/paper_size_tile.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/eliding_combo_box.h"
#include "shared/widgets/toggle_switch.h"
#include "shared/widgets/ui.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The parent must not be null, because its pixel ratio is read to draw the glyph sharply on scaled
// displays.
QLabel* iconLabel(const Glyph& glyph, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(glyph.pixmap(size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}


// An icon and the heading in bold, then the one-line hint.
QHBoxLayout* headingRow(const Glyph& icon, const QString& heading, QWidget* parent) {
  auto* row = ui::row(ui::kGap);
  row->addWidget(iconLabel(icon, 22, AppColors::brandBlue, parent));
  // The stretch of 1 gives the heading the spare width, so widgets a caller appends later, such as
  // the spinner and Refresh, end up at the right edge.
  row->addWidget(ui::label(heading, ui::Text::Subtitle, ui::Tone::Normal, parent), 1);
  return row;
}

}  // namespace

// Builds the widgets first and brings them to life last: the subscription and the first discovery
// at the end both lead to render(), which uses nearly every widget member without a null check.
PrinterSetupScreen::PrinterSetupScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_printerAccess(container.read(printerAccessProvider)) {
  setObjectName(QStringLiteral("printerSetupScreen"));
  // The settings pages' frame: the app bar over a scrolling column as wide as theirs.
  QVBoxLayout* column = settingsui::page(this, QStringLiteral("Printer Setup"), QStringLiteral("printerSetupBody"));
  // The widget the column is laid out on, used as parent for the cards so that they scroll with
  // the page.
  QWidget* body = column->parentWidget();

  // Paper size.
  auto* paper = settingsui::card(QString(), body);
  paper->setObjectName(QStringLiteral("paperSizeCard"));
  auto* paperColumn = ui::column(ui::kGap, paper);
  paperColumn->setContentsMargins(ui::margins(ui::kGapLarge));
  paperColumn->addLayout(
      headingRow(AppIcons::material(QStringLiteral("straighten")), QStringLiteral("Paper Size"), paper));
  paperColumn->addWidget(ui::label(QStringLiteral("Select the default paper size for printed receipts."),
                                   ui::Text::Caption, ui::Tone::Muted, paper));
  paperColumn->addSpacing(ui::kGapSmall);
  for (PrintPaperSize size : kPrintPaperSizes) {
    auto* tile = new PaperSizeTile(size, PaperSizeTile::Shape::Row, paper);
    // The click stores the size's name and leaves the tile's marking to render(), which compares
    // against the same paperSizeName() text. Both sides must keep using that function, or a stored
    // size would no longer match its tile.
    connect(tile, &PaperSizeTile::clicked, this, [this, size] {
      async::start(m_container.read(settingsProvider).setDefaultPaperSize(paperSizeName(size)),
                   QStringLiteral("Default paper size save"));
    });
    paperColumn->addWidget(tile);
    m_tiles.push_back(tile);
  }
  column->addWidget(paper);

  // Default printer.
  auto* printer = settingsui::card(QString(), body);
  printer->setObjectName(QStringLiteral("defaultPrinterCard"));
  auto* printerColumn = ui::column(ui::kGap, printer);
  printerColumn->setContentsMargins(ui::margins(ui::kGapLarge));
  auto* printerHeading =
      headingRow(AppIcons::material(QStringLiteral("print")), QStringLiteral("Default Printer"), printer);
  m_refreshSpinner = new BusyIndicator(16, {}, 2, printer);
  m_refreshSpinner->setObjectName(QStringLiteral("refreshPrintersSpinner"));
  printerHeading->addWidget(m_refreshSpinner);
  m_refresh = ui::button(QStringLiteral("Refresh"), ui::Button::Text, QStringLiteral("refreshPrintersButton"), printer);
  m_refresh->setIcon(AppIcons::material(QStringLiteral("refresh")).icon(AppColors::brandBlue));
  connect(m_refresh, &QPushButton::clicked, this,
          [this] { async::start(loadPrinters(), QStringLiteral("Printer discovery")); });
  printerHeading->addWidget(m_refresh);
  printerColumn->addLayout(printerHeading);
  printerColumn->addWidget(ui::label(QStringLiteral("Used for Direct Print — receipts send here without a dialog."),
                                     ui::Text::Caption, ui::Tone::Muted, printer));
  printerColumn->addSpacing(ui::kGapSmall);
  m_printerField = new ElidingComboBox(printer);
  m_printerField->setObjectName(QStringLiteral("defaultPrinterField"));
  // With this policy and the minimum length below, the width hint does not follow the longest
  // printer name, so a long name cannot widen the card. The expanding size policy still lets the
  // field fill the row.
  m_printerField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_printerField->setMinimumContentsLength(8);
  m_printerField->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  m_printerField->setIconSize(QSize(18, 18));
  // The activated signal comes from the user's choice, not from setCurrentIndex(), and it also
  // fires when the current entry is picked again. That matters when render() displays the first
  // printer without one being stored: picking that same entry still saves it, where
  // currentIndexChanged would stay silent.
  connect(m_printerField, &QComboBox::activated, this, [this](int index) {
    const QString name = m_printerField->itemText(index);
    if (name.isEmpty()) return;
    async::start(m_container.read(settingsProvider).setDefaultPrinterName(name),
                 QStringLiteral("Default printer save"));
  });
  printerColumn->addWidget(m_printerField);

  // Takes the place of the printer field; render() shows exactly one of the two.
  m_noPrinters = new QFrame(printer);
  m_noPrinters->setObjectName(QStringLiteral("noPrintersBox"));
  m_noPrinters->setProperty("surface", true);
  auto* emptyColumn = ui::column(ui::kGapSmall, m_noPrinters);
  emptyColumn->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapXLarge));
  auto* emptyIcon =
      iconLabel(AppIcons::line(LineIcon::Printer), 36, AppTheme::current().colors().mutedText, m_noPrinters);
  emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
  auto* none = ui::label(QStringLiteral("No printers detected"), ui::Text::Body, ui::Tone::Normal, m_noPrinters);
  QFont semiBold = none->font();
  semiBold.setWeight(QFont::DemiBold);
  none->setFont(semiBold);
  none->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(none);
  auto* hint = ui::label(QStringLiteral("Make sure a printer is installed and tap Refresh."), ui::Text::Caption,
                         ui::Tone::Muted, m_noPrinters);
  hint->setAlignment(Qt::AlignCenter);
  hint->setWordWrap(true);
  emptyColumn->addWidget(hint);
  printerColumn->addWidget(m_noPrinters);
  column->addWidget(printer);

  // Direct Print.
  auto* direct = settingsui::card(QString(), body);
  direct->setObjectName(QStringLiteral("directPrintCard"));
  auto* directRow = ui::row(ui::kGapLarge, direct);
  directRow->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  auto* badge = new QFrame(direct);
  badge->setObjectName(QStringLiteral("directPrintBadge"));
  badge->setFixedSize(40, 40);
  auto* badgeLayout = new QVBoxLayout(badge);
  badgeLayout->setContentsMargins(0, 0, 0, 0);
  badgeLayout->addWidget(iconLabel(AppIcons::material(QStringLiteral("print")), 22, AppColors::brandBlue, badge), 0,
                         Qt::AlignCenter);
  directRow->addWidget(badge);
  auto* directTexts = ui::column(ui::kGapTiny);
  auto* directTitle = ui::label(QStringLiteral("Direct Print"), ui::Text::Body, ui::Tone::Normal, direct);
  QFont medium = directTitle->font();
  medium.setWeight(QFont::Medium);
  directTitle->setFont(medium);
  directTexts->addWidget(directTitle);
  auto* directHint = ui::label(QStringLiteral("Skip the print dialog and send receipts straight to the printer"),
                               ui::Text::Caption, ui::Tone::Muted, direct);
  directHint->setWordWrap(true);
  directTexts->addWidget(directHint);
  directRow->addLayout(directTexts, 1);
  m_directPrint = new ToggleSwitch(direct);
  m_directPrint->setObjectName(QStringLiteral("directPrintSwitch"));
  m_directPrint->setAccessibleName(QStringLiteral("Direct Print"));
  // Also fires when the switch is set from code, which is why render() blocks the signal around
  // setChecked().
  connect(m_directPrint, &ToggleSwitch::toggled, this, [this](bool on) {
    async::start(m_container.read(settingsProvider).setDirectPrint(on), QStringLiteral("Direct Print save"));
  });
  directRow->addWidget(m_directPrint);
  column->addWidget(direct);

  // Warning.
  m_warning = new QFrame(body);
  m_warning->setObjectName(QStringLiteral("directPrintWarning"));
  auto* warningRow = ui::row(ui::kGap, m_warning);
  warningRow->setContentsMargins(ui::margins(14, ui::kGapMedium));
  warningRow->addWidget(iconLabel(AppIcons::material(QStringLiteral("info_outline")), 20, AppColors::red, m_warning), 0,
                        Qt::AlignTop);
  auto* warningText = ui::label(QStringLiteral("Select both a paper size and a printer above to enable Direct Print."),
                                ui::Text::Body, ui::Tone::Error, m_warning);
  warningText->setObjectName(QStringLiteral("directPrintWarningText"));
  warningText->setWordWrap(true);
  warningRow->addWidget(warningText, 1);
  column->addWidget(m_warning);
  column->addStretch(1);

  m_settings = container.listen(settingsProvider, [this](SettingsNotifier&) { render(); });
  // QCoro tasks start running at once, so loadPrinters() reaches its first render() before the
  // constructor returns. This call therefore stays below the creation of all widgets.
  async::start(loadPrinters(), QStringLiteral("Printer discovery"));
}

// Not a coroutine itself: it passes on the platform's task. An exception thrown before that task
// exists still lands in the try block of loadPrinters(), since the call is made there.
QCoro::Task<QStringList> PrinterSetupScreen::discoverPrinters() { return m_printerAccess->discoverPrinters(); }

QCoro::Task<void> PrinterSetupScreen::loadPrinters() {
  // Keeps discoveries from overlapping. The flag is set before render(), which disables Refresh
  // and shows the spinner from it.
  if (m_loadingPrinters) co_return;
  m_loadingPrinters = true;
  render();
  QPointer<PrinterSetupScreen> self(this);
  // Tells a failure apart from a successful search that found nothing. If two printers are listed
  // and discovery throws, found stays unset and both remain; if it returns an empty list, they are
  // removed and the "No printers detected" box appears.
  std::optional<QStringList> found;
  try {
    found = co_await discoverPrinters();
  } catch (...) {
    // Nothing to tell: the list keeps what it held, and an empty one says so itself.
  }
  // The page may have been closed during discovery, so this test must come before any member is
  // used.
  if (!self) co_return;
  if (found) m_printers = *found;
  // Reached after a failure too, because the exception was swallowed above; otherwise Refresh
  // would stay disabled for good.
  m_loadingPrinters = false;
  render();
}

// Can be called at any time after construction and as often as needed: it derives everything from
// the stored settings, m_printers and m_loadingPrinters, and writes no setting.
void PrinterSetupScreen::render() {
  const AppSettings& settings = m_container.read(settingsProvider).state();
  for (PaperSizeTile* tile : m_tiles)
    tile->setSelected(settings.defaultPaperSize && *settings.defaultPaperSize == paperSizeName(tile->size()));

  m_refresh->setEnabled(!m_loadingPrinters);
  // The icon goes away while loading, as the spinner beside the button takes its role.
  m_refresh->setIcon(m_loadingPrinters ? QIcon()
                                       : AppIcons::material(QStringLiteral("refresh")).icon(AppColors::brandBlue));
  m_refreshSpinner->setVisible(m_loadingPrinters);

  // The field stays visible during a search even with no entries, so the empty box does not flash
  // up when the page opens. It appears only once a search has ended and the list is still empty.
  const bool showField = !m_printers.isEmpty() || m_loadingPrinters;
  m_printerField->setVisible(showField);
  m_noPrinters->setVisible(!showField);
  {
    const QSignalBlocker quiet(m_printerField);
    QStringList items;
    for (int i = 0; i < m_printerField->count(); ++i) items << m_printerField->itemText(i);
    // Entries are rebuilt only when the names or their order differ, so a change to another
    // setting does not clear and refill the field.
    if (items != m_printers) {
      m_printerField->clear();
      const QIcon icon = AppIcons::material(QStringLiteral("print")).icon();
      for (const QString& name : m_printers) m_printerField->addItem(icon, name);
    }
    // With printers A and B, a stored B gives index 1. A stored C, or no stored name, falls back
    // to 0, which is display only and saves nothing. An empty list keeps -1, meaning no selection.
    int shown = -1;
    if (settings.defaultPrinterName) shown = m_printers.indexOf(*settings.defaultPrinterName);
    if (shown < 0 && !m_printers.isEmpty()) shown = 0;
    m_printerField->setCurrentIndex(shown);
  }

  {
    // Without the blocker, setChecked() would emit toggled and write the value just read back to
    // the settings.
    const QSignalBlocker quiet(m_directPrint);
    m_directPrint->setChecked(settings.directPrint);
  }
  // Looks at the stored values, not at what the field displays. With Direct Print on, a paper size
  // stored and no printer stored, the warning shows even though the field displays the first
  // printer found; it goes once the user picks one.
  m_warning->setVisible(settings.directPrint && (!settings.defaultPaperSize || !settings.defaultPrinterName));
}
