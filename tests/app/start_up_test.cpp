// Start-up order and the root window: the steps run in order and none stops start-up,
// the root reaches the gate's page, and the stored theme mode decides the first frame.
#include "app/my_app.h"
#include "app/start_up.h"
#include "core/constants/api_constants.h"
#include "core/providers/theme_provider.h"
#include "core/services/local_cache_service.h"
#include "core/services/preferences.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/log.h"
#include "core/utils/motion.h"
#include "core/widgets/update_checker.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// Notes the name before failing, so a failed step still counts as run. The exception is kept in
// the task and comes out where the task is awaited.
QCoro::Task<void> recordStep(QStringList* order, QString name, bool fail) {
  order->append(name);
  if (fail) throw std::runtime_error("step failed");
  co_return;
}

// Stands in for the sign-in gate, and notes when the root asked for it.
QWidget* gatePage(QStringList* order) {
  // The entry in `order` shows when the root asked for the page relative to the start-up steps.
  order->append(QStringLiteral("gate"));
  auto* page = new QLabel(QStringLiteral("Sign in"));
  page->setObjectName(QStringLiteral("gatePage"));
  return page;
}

}  // namespace

// The tests share one process and so the preferences, the application's style sheet and palette,
// and the cache service. Each therefore sets up the state it relies on.
class StartUpTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { AppFonts::load(); }
  // Runs before every test and every data row, so a theme mode stored by one does not decide the
  // next.
  void init() { prefs::open()->clear(); }

  void stepsRunInOrderAndNoFailureStopsStartUp_data() {
    QTest::addColumn<QString>("failing");
    QTest::newRow("none fails") << QString();
    // The two failing rows cover both kinds of step: the environment step throws from a plain
    // function, the session step from inside a coroutine.
    QTest::newRow("environment fails") << QStringLiteral("environment");
    QTest::newRow("session fails") << QStringLiteral("session");
  }
  void stepsRunInOrderAndNoFailureStopsStartUp() {
    QFETCH(QString, failing);
    QStringList order;
    StartUpSteps steps{
        .loadEnvironment =
            [&] {
              order << QStringLiteral("environment");
              if (failing == QLatin1String("environment")) throw std::runtime_error("unreadable");
            },
        .restoreSession = [&] { return recordStep(&order, QStringLiteral("session"), failing == QLatin1String("session")); },
    };
    devlog::Capture log;
    // The step lambdas hold references to locals of this test, so start-up is waited for to its
    // end here.
    QCoro::waitFor(runStartUp(steps));
    state::ProviderContainer container;
    MyApp window(container, [&](state::ProviderContainer&) { return gatePage(&order); });

    // The same order is expected in every row: a failed step is listed, and those after it still
    // run. The window was never shown, so the gate's page is asked for during construction.
    QCOMPARE(order, (QStringList{"environment", "session", "gate"}));
    // A failure is not swallowed silently; it leaves exactly one line in the log.
    QCOMPARE(log.lines().size(), failing.isEmpty() ? 0 : 1);
  }

  // No first page reads the payload cache: start-up leaves it closed, and no file of it
  // is made until something reads or writes it.
  void aSignedOutStartLeavesThePayloadCacheClosed() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString file = QDir(folder).filePath(LocalCacheService::fileName());
    // A file left by an earlier run would make the check for its absence fail.
    QFile::remove(file);
    QTemporaryDir dir;
    QFile env(dir.filePath(QStringLiteral("varnok.env")));
    QVERIFY(env.open(QIODevice::WriteOnly));
    env.write("BASE_URL=http://127.0.0.1:9\n");
    // Closed before start-up reads it, so that the line is flushed to disk.
    env.close();
    qputenv("VARNOK_ENV_FILE", env.fileName().toUtf8());
    devlog::Capture log;
    QCoro::waitFor(runStartUp(defaultStartUpSteps()));
    // Unset before the checks, because a failing QVERIFY returns from the function at once and
    // would leave the variable set for later tests.
    qunsetenv("VARNOK_ENV_FILE");
    QVERIFY(!LocalCacheService::instance().isOpen());
    QVERIFY(!QFileInfo::exists(file));
    // Nor was the keyring asked (where none answers, asking is logged).
    QCOMPARE(log.lines(), QStringList{});

    // Nothing is stored under this key, yet the mere attempt to read opens the cache and creates
    // its file, as the next two checks show.
    QVERIFY(!LocalCacheService::instance().readPayload(QStringLiteral("groups")));
    QVERIFY(LocalCacheService::instance().isOpen());
    QVERIFY(QFileInfo::exists(file));
  }

  void withoutAnEnvironmentFileTheRootStillShowsTheGatesPage() {
    qputenv("VARNOK_ENV_FILE", "/nonexistent/varnok.env");
    StartUpSteps steps = defaultStartUpSteps();
    // Leaves the session step out altogether, so start-up also has to cope with a step that is not
    // there.
    steps.restoreSession = nullptr;
    QCoro::waitFor(runStartUp(steps));
    qunsetenv("VARNOK_ENV_FILE");
    QVERIFY(!ApiConstants::environmentLoaded());

    state::ProviderContainer container;
    MyApp window(container);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varnok"));
    QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
    auto* page = window.findChild<QWidget*>(QStringLiteral("waitingPage"));
    QVERIFY(page && page->isVisible());
    // The gate's page is not a page of the navigator itself: it sits inside home(), which is the
    // navigator's only entry, so there is nothing to pop.
    QCOMPARE(window.home()->child(), page);
    QCOMPARE(window.navigator()->currentPage(), window.home());
    QVERIFY(!window.navigator()->canPop());
  }

  // Set on the turn after the first frame, not before it; what else waits for that frame
  // is told once.
  void theWindowGetsTheLogoAsItsIconOnceShown() {
    state::ProviderContainer container;
    MyApp window(container);
    QSignalSpy shown(&window, &MyApp::firstFrameShown);
    // Checked before show(), so that an icon set in the constructor would fail the test.
    QVERIFY(window.windowIcon().isNull());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shown.count(), 1);
    // Retried rather than checked once, since the icon may arrive on a later turn of the event
    // loop than the exposure.
    QTRY_VERIFY(!window.windowIcon().isNull());
    QCOMPARE(window.windowIcon().availableSizes().size(), 7);
    QVERIFY(!window.windowIcon().pixmap(32).toImage().isNull());
    window.hide();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives a signal queued by the second showing the chance to arrive, so that the count below
    // would catch it.
    QCoreApplication::processEvents();
    QCOMPARE(shown.count(), 1);
  }

  // Until its first frame the root holds the gate's sheet alone; the whole one takes its
  // place a moment after, and a theme chosen afterwards comes with its whole sheet.
  void theWholeSheetTakesTheGatesPlaceAfterTheFirstFrame() {
    // Stored mode 1 is light, which fixes the sheet expected below whatever the platform prefers.
    prefs::open()->setValue(QStringLiteral("themeMode"), 1);
    state::ProviderContainer container;
    MyApp window(container);
    QVERIFY(qApp->styleSheet() == AppTheme::light().gateStyleSheet());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(qApp->styleSheet() == AppTheme::light().styleSheet());
    QCoro::waitFor(container.read(themeModeProvider).setThemeMode(ThemeMode::dark));
    // Checked without retrying: once setThemeMode has been waited for, the whole dark sheet must
    // already be in place.
    QVERIFY(qApp->styleSheet() == AppTheme::dark().styleSheet());
  }

  void storedThemeModeDecidesTheFirstFrame_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("dark");
    QTest::newRow("2 is dark") << 2 << true;
    QTest::newRow("1 is light") << 1 << false;
    // 5 names no mode, so the expected value is asked of the platform and the row holds on a dark
    // desktop as well as on a light one.
    QTest::newRow("5 stays system") << 5 << AppTheme::platformPrefersDark();
  }
  void storedThemeModeDecidesTheFirstFrame() {
    QFETCH(int, stored);
    QFETCH(bool, dark);
    // With the opposite theme applied first, the checks pass only if building the window really
    // switches it.
    AppTheme::apply(dark ? AppTheme::light() : AppTheme::dark());  // start from the other one
    prefs::open()->setValue(QStringLiteral("themeMode"), stored);
    state::ProviderContainer container;
    MyApp window(container);
    QCOMPARE(window.theme().isDark(), dark);
    // Compares addresses: the window must use the very theme object that is current, not an equal
    // one.
    QCOMPARE(&AppTheme::current(), &window.theme());
    QCOMPARE(qApp->palette().color(QPalette::Window),
             dark ? AppColors::darkBackground : AppColors::lightBackground);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage frame = window.grab().toImage();
    // The palette could be right while the painting is not, so a pixel near the corner, where only
    // background is expected, is read from the grabbed frame.
    QCOMPARE(frame.pixelColor(5, 5), dark ? AppColors::darkBackground : AppColors::lightBackground);
  }

  void aThemeChangeCrossFadesOnlyWhileMotionIsOn_data() {
    QTest::addColumn<bool>("motion");
    QTest::newRow("motion on") << true;
    QTest::newRow("motion off") << false;
  }
  void aThemeChangeCrossFadesOnlyWhileMotionIsOn() {
    QFETCH(bool, motion);
    Motion::ScopedMotion scoped(motion);
    // Starts light, so that the change to dark below is a real one.
    prefs::open()->setValue(QStringLiteral("themeMode"), 1);
    state::ProviderContainer container;
    MyApp window(container);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCoro::waitFor(container.read(themeModeProvider).setThemeMode(ThemeMode::dark));
    // Theme and palette have changed as soon as the call completes, in both rows; the fade only
    // covers the switch and does not delay it.
    QVERIFY(window.theme().isDark());
    QCOMPARE(qApp->palette().color(QPalette::Window), AppColors::darkBackground);
    auto* fade = window.findChild<QPropertyAnimation*>(QStringLiteral("themeFade"));
    QCOMPARE(fade != nullptr, motion);
    if (fade) {
      QCOMPARE(fade->duration(), 200);
      auto* cover = window.findChild<QLabel*>(QStringLiteral("themeFadeSnapshot"));
      QVERIFY(cover && cover->isVisible());
      // The cover holds a picture of the window as it was, so its corner is still light while the
      // window beneath is already dark.
      QCOMPARE(cover->pixmap().toImage().pixelColor(5, 5), AppColors::lightBackground);
      // Waits for the cover to go, which also keeps it out of the picture saved below.
      QTRY_VERIFY(!window.findChild<QLabel*>(QStringLiteral("themeFadeSnapshot")));
    }
    testenv::saveShot(&window, QStringLiteral("varnok_root_dark"));
  }
};

VARNOK_TEST_MAIN(StartUpTest)
#include "start_up_test.moc"
