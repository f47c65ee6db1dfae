// Every screen of the shell's table, built as a tab visit builds it, gives its widgets their
// looks through the theme's sheet, palette and fonts alone: a style sheet of a widget's own
// makes Qt parse it and polish the widget and everything inside it once more, at every
// visit.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "features/shell/navigation_table.h"
#include "support/record_harness.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QWidget>

#include <memory>

class ScreenSheetsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void noWidgetOfAScreenHasASheetOfItsOwn_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("dark");
    for (int i = 0; i < int(shellEntries().size()); ++i) {
      if (!shellEntries().at(size_t(i)).factory) continue;
      const QByteArray title = shellEntries().at(size_t(i)).title.toUtf8();
      QTest::newRow((title + " light").constData()) << i << false;
      QTest::newRow((title + " dark").constData()) << i << true;
    }
  }
  void noWidgetOfAScreenHasASheetOfItsOwn() {
    QFETCH(int, index);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    RecordHarness harness;
    const auto container = harness.container();
    std::unique_ptr<QWidget> screen(shellEntries().at(size_t(index)).factory(*container));
    screen->resize(1280, 800);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    QVERIFY(testenv::settled(screen.get()));
    QStringList own;
    for (const QWidget* w : screen->findChildren<QWidget*>()) {
      if (!w->styleSheet().isEmpty())
        own << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    }
    QVERIFY2(own.isEmpty(), qPrintable(own.join(QStringLiteral(", "))));
  }
};

VARNOK_TEST_MAIN(ScreenSheetsTest)
#include "screen_sheets_test.moc"
