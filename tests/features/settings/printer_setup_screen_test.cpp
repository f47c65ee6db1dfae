// The printer setup page: paper size tiles, the default printer with discovery and
// Refresh, the Direct Print switch and its warning, each change written at once.
#include "core/theme/app_theme.h"
#include "core/widgets/paper_size_tile.h"
#include "features/settings/presentation/screens/printer_setup_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "shared/widgets/toggle_switch.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

using namespace std::chrono_literals;
using printingtest::Fixture;

namespace {

// Pushes the page and runs the event loop until its first printer discovery has ended, or returns
// null when the wait times out. Settings and the fake printer list have to be in place before the
// call for that first load to see them.
PrinterSetupScreen* open(Fixture& f) {
  auto* screen = f.push(new PrinterSetupScreen(*f.container));
  if (!QTest::qWaitFor([screen] { return !screen->loadingPrinters(); })) return nullptr;
  return screen;
}

// Returns the names of the selected tiles, not just the first one. Comparing with a list of one
// name therefore also proves that no second tile is selected; no selection gives an empty list.
QStringList selectedTiles(const Fixture& f) {
  QStringList out;
  for (auto* tile : f.window->findChildren<PaperSizeTile*>())
    if (tile->isSelected()) out << tile->objectName();
  return out;
}

// Reads the entries in display order, so a comparison covers sorting and duplicates as well as
// content.
QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

}  // namespace

// Each test makes its own Fixture, whose printers member plays the system: its list, delay and
// failure flag decide what the next discovery finds.
class PrinterSetupScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theStoredPaperSizeSelectsItsTileByExactName_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("selected");
    // A null QString means that nothing is stored, which the test tells apart from a stored name
    // that fits no tile.
    QTest::newRow("none stored") << QString() << QStringList{};
    QTest::newRow("thermal80") << "thermal80" << QStringList{"paperSizeTile_thermal80"};
    QTest::newRow("Letter matches nothing") << "Letter" << QStringList{};
  }
  void theStoredPaperSizeSelectsItsTileByExactName() {
    QFETCH(QString, stored);
    QFETCH(QStringList, selected);
    Fixture f;
    // The designated initializer names just the setting to write. The null row skips the call, so
    // the page meets settings without a paper size.
    if (!stored.isNull()) f.store({.defaultPaperSize = stored});
    open(f);
    // Counting the tiles first keeps the rows that expect no selection from passing merely because
    // no tiles were built.
    QCOMPARE(f.window->findChildren<PaperSizeTile*>().size(), 4);
    QCOMPARE(selectedTiles(f), selected);
  }

  // As wide as the other settings pages in a wide window, and centred; the tiles mark
  // the keyboard's focus only through the theme's ring, never a frame of their own.
  void thePageKeepsTheSettingsPagesWidthAndTheTilesNoFocusFrame_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light 1280") << 1280 << false;
    QTest::newRow("dark 1280") << 1280 << true;
    QTest::newRow("light 420") << 420 << false;
    QTest::newRow("dark 420") << 420 << true;
  }
  // A window wider than settingsui::kMaxWidth must show the body at exactly that width and
  // centred; a narrower one must keep it inside the screen.
  void thePageKeepsTheSettingsPagesWidthAndTheTilesNoFocusFrame() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Fixture f(QSize(width, 800));
    auto* screen = open(f);
    QVERIFY(screen);
    auto* body = f.find(QStringLiteral("printerSetupBody"));
    if (width > settingsui::kMaxWidth) {
      // The body gets its final width when the layout has run, so this polls.
      QTRY_COMPARE(body->width(), settingsui::kMaxWidth);
      // Compares the gap on the left with the one on the right. A body 800 wide that starts at 232
      // in a 1280 screen leaves 1280 - 232 - 800 = 248 on the right, a difference of 16, which
      // just passes.
      const int left = body->mapTo(screen, QPoint(0, 0)).x();
      QVERIFY(std::abs(left - (screen->width() - left - body->width())) <= 16);  // the scroll bar's room
    } else {
      QVERIFY(body->width() <= screen->width());
    }

    auto* tile = f.find<PaperSizeTile>(QStringLiteral("paperSizeTile_a4"));
    // grab() paints the tile itself, so the two pictures differ if the tile draws any frame for
    // its focus. A ring drawn by another widget is not in them.
    const QImage before = tile->grab().toImage();
    tile->setFocus(Qt::MouseFocusReason);
    // Without this check the comparison would also pass for a tile that had not taken the focus.
    QVERIFY(tile->hasFocus());
    QCOMPARE(tile->grab().toImage(), before);
    QCOMPARE(tile->property("focusRadius").toInt(), 12);
    testenv::saveShot(f.window.get(), QStringLiteral("printer-setup-%1-%2").arg(dark ? "dark" : "light").arg(width));
    // This class has no cleanup() slot, so the light theme is put back here for the rows and tests
    // that follow.
    AppTheme::apply(AppTheme::light());
  }

  void tappingATileStoresItsNameAndMovesTheSelection() {
    Fixture f;
    // Starts with another size stored, so the click has to take the mark away from a4 as well as
    // set a new one.
    f.store({.defaultPaperSize = QStringLiteral("a4")});
    open(f);
    QTest::mouseClick(f.find(QStringLiteral("paperSizeTile_thermal58")), Qt::LeftButton);
    QCOMPARE(f.settings().state().defaultPaperSize, std::optional<QString>(QStringLiteral("thermal58")));
    // Reads the preference by its key right after the click, without waiting, so the value must
    // have been written within the click and not just kept in memory.
    QCOMPARE(prefs::open()->value(QStringLiteral("default_paper_size")).toString(), QStringLiteral("thermal58"));
    QCOMPARE(selectedTiles(f), QStringList{"paperSizeTile_thermal58"});
  }

  void discoveredPrintersAreListedOnceInCharacterCodeOrder() {
    Fixture f;
    // Z has code 90 and b has 98, so Zebra comes before brother. A sort that ignores case would
    // reverse them. The repeated name must end up as one entry.
    f.printers.printers = {"brother", "Zebra", "Zebra"};
    open(f);
    auto* field = f.find<QComboBox>(QStringLiteral("defaultPrinterField"));
    QVERIFY(field->isVisible());
    QCOMPARE(items(field), (QStringList{"Zebra", "brother"}));
    // No default stored: the first printer shows, but nothing is stored until chosen.
    QCOMPARE(field->currentText(), QStringLiteral("Zebra"));
    // Showing a first printer must not count as choosing it, otherwise merely opening the page
    // would change the settings.
    QCOMPARE(f.settings().state().defaultPrinterName, std::nullopt);
    QVERIFY(!f.find(QStringLiteral("noPrintersBox"))->isVisible());
  }

  void choosingAPrinterStoresIt() {
    Fixture f;
    f.printers.printers = {"Office Laser", "Thermal"};
    open(f);
    auto* field = f.find<QComboBox>(QStringLiteral("defaultPrinterField"));
    // Changing the index from code does not emit activated(), which Qt keeps for a user's choice,
    // so the test emits it itself. The index is set first so that the field and the signal agree.
    field->setCurrentIndex(1);
    Q_EMIT field->activated(1);
    QCOMPARE(f.settings().state().defaultPrinterName, std::optional<QString>(QStringLiteral("Thermal")));
    QCOMPARE(prefs::open()->value(QStringLiteral("default_printer_name")).toString(), QStringLiteral("Thermal"));
  }

  void withoutPrintersTheEmptyBoxShowsAndRefreshLooksAgain() {
    Fixture f;
    open(f);
    QVERIFY(f.find(QStringLiteral("noPrintersBox"))->isVisible());
    QVERIFY(!f.find(QStringLiteral("defaultPrinterField"))->isVisible());
    // Opening the page looks for printers exactly once. The later count of 2 builds on this.
    QCOMPARE(f.printers.discoveries, 1);

    f.printers.printers = {"Thermal"};
    // Set after the page has opened, so it slows down just the refresh and leaves time to look at
    // the state in between.
    f.printers.discoveryDelay = 50ms;
    auto* refresh = f.find<QPushButton>(QStringLiteral("refreshPrintersButton"));
    QTest::mouseClick(refresh, Qt::LeftButton);
    // While discovery runs the button is disabled, shows a spinner, and the field shows.
    QVERIFY(!refresh->isEnabled());
    QVERIFY(f.find(QStringLiteral("refreshPrintersSpinner"))->isVisible());
    QVERIFY(f.find(QStringLiteral("defaultPrinterField"))->isVisible());
    // A click during discovery lands on a disabled button and must not start another search; the
    // count below would then be 3.
    QTest::mouseClick(refresh, Qt::LeftButton);
    // The button becoming enabled again is the sign that discovery has ended, so the list is read
    // after it.
    QVERIFY(QTest::qWaitFor([&] { return refresh->isEnabled(); }));
    QCOMPARE(f.printers.discoveries, 2);
    QCOMPARE(items(f.find<QComboBox>(QStringLiteral("defaultPrinterField"))), QStringList{"Thermal"});
    QVERIFY(!f.find(QStringLiteral("refreshPrintersSpinner"))->isVisible());
  }

  void aFailedDiscoveryKeepsTheEarlierListSilently() {
    Fixture f;
    f.printers.printers = {"Thermal"};
    open(f);
    // Makes the second discovery fail after the first one has filled the list. The earlier entry
    // must survive and the button must become usable again.
    f.printers.discoveryFails = true;
    QTest::mouseClick(f.find(QStringLiteral("refreshPrintersButton")), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return f.find(QStringLiteral("refreshPrintersButton"))->isEnabled(); }));
    QCOMPARE(items(f.find<QComboBox>(QStringLiteral("defaultPrinterField"))), QStringList{"Thermal"});
  }

  // The warning needs Direct Print on and at least one of the two defaults missing. With the
  // switch off it stays hidden even when nothing is stored.
  void theWarningShowsWhileDirectPrintLacksADefault_data() {
    QTest::addColumn<bool>("directPrint");
    QTest::addColumn<QString>("paper");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("warning");
    QTest::newRow("off") << false << QString() << QString() << false;
    QTest::newRow("on, nothing stored") << true << QString() << QString() << true;
    QTest::newRow("on, only a paper size") << true << "thermal80" << QString() << true;
    QTest::newRow("on, both") << true << "thermal80"
                              << "Thermal" << false;
    // The stored name alone counts as a default here, whether or not discovery finds that printer,
    // so no warning is expected. The field then shows Office, the first printer found.
    QTest::newRow("on, a printer no longer installed") << true << "a4"
                                                       << "Gone Printer" << false;
  }
  void theWarningShowsWhileDirectPrintLacksADefault() {
    QFETCH(bool, directPrint);
    QFETCH(QString, paper);
    QFETCH(QString, printer);
    QFETCH(bool, warning);
    Fixture f;
    f.printers.printers = {"Office", "Thermal"};
    // Each call writes one setting and has to leave the earlier ones alone: the row with both
    // defaults ends without a warning only if the paper size survives the printer's write.
    f.store({.directPrint = directPrint});
    if (!paper.isNull()) f.store({.defaultPaperSize = paper});
    if (!printer.isNull()) f.store({.defaultPrinterName = printer});
    open(f);
    QCOMPARE(f.find(QStringLiteral("directPrintWarning"))->isVisible(), warning);
    QCOMPARE(f.find<ToggleSwitch>(QStringLiteral("directPrintSwitch"))->isChecked(), directPrint);
    auto* field = f.find<QComboBox>(QStringLiteral("defaultPrinterField"));
    // A stored printer that was found is shown. In the other rows the field falls back to the
    // first entry, Office.
    QCOMPARE(field->currentText(),
             printer == QStringLiteral("Thermal") ? QStringLiteral("Thermal") : QStringLiteral("Office"));
  }

  void choosingAPrinterRemovesTheWarningAndTheSwitchIsStored() {
    Fixture f;
    f.printers.printers = {"Thermal"};
    // Just the paper size is stored, so switching Direct Print on must bring up the warning until
    // a printer is chosen too.
    f.store({.defaultPaperSize = QStringLiteral("thermal58")});
    open(f);
    auto* toggle = f.find<ToggleSwitch>(QStringLiteral("directPrintSwitch"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(f.settings().state().directPrint);
    QCOMPARE(prefs::open()->value(QStringLiteral("direct_print")).toBool(), true);
    QVERIFY(f.find(QStringLiteral("directPrintWarning"))->isVisible());
    // The only printer is already shown at index 0, so the index does not change. Choosing the
    // shown entry must still store it, which is what removes the warning.
    Q_EMIT f.find<QComboBox>(QStringLiteral("defaultPrinterField"))->activated(0);
    QVERIFY(!f.find(QStringLiteral("directPrintWarning"))->isVisible());
    // The second click covers the way back, turning the setting off again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!f.settings().state().directPrint);
  }
};

VARNOK_TEST_MAIN(PrinterSetupScreenTest)
#include "printer_setup_screen_test.moc"
