// The settings hub: the subtitles that follow the settings, the switches and the theme
// choice storing at once, the biometric switch's checks, the manual update check against
// an HTTPS update host, reset and sign-out, and every entry opening its page.
#include "core/providers/auth_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/api_service.h"
#include "core/services/biometric_service.h"
#include "core/services/link_platform.h"
#include "core/services/pin_service.h"
#include "core/services/preferences.h"
#include "core/services/printing_platform.h"
#include "core/services/secret_store.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/completion.h"
#include "core/utils/motion.h"
#include "core/widgets/update_dialog.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "features/shell/screen_registry.h"
#include "platform/file_dialogs.h"
#include "platform/link_opener.h"
#include "platform/printer_access.h"
#include "platform/user_verifier.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/toggle_switch.h"
#include "support/fake_http_service.h"
#include "support/screen_harness.h"
#include "support/settle.h"
#include "support/test_environment.h"
#include "support/test_main.h"
#include "support/update_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

using Setup = std::function<void(SettingsNotifier&)>;

// The text and kind are copied while the bar is up, so a test can still check a message after its
// bar has closed or another has taken its place.
struct Snack {
  QString text;
  QString kind;
};

// A window whose navigator holds the hub, with the hub's services on fakes: a scriptable
// HTTP service for the session, an HTTPS update host, a scripted user verifier, scripted
// printers and links.
struct Hub {
  // Preferences are cleared and the environment is written first, then the container, the session
  // and the window are built on top. An empty `package` keeps the fixture's own update service; a
  // given one replaces it, and is how a test scripts what the installed build reports.
  explicit Hub(QSize size = QSize(900, 800), std::function<PackageInfo()> package = {})
      : api(std::make_unique<MemorySecretStore>()) {
    // Settings outlive a single Hub, so whatever an earlier test stored has to go before the first
    // provider reads them. The destructor clears them again for whoever comes next.
    testenv::forgetPreferences();
    if (package) {
      // The fixture's service with another installed package.
      UpdateService::Options options;
      // These options start from their defaults, so the certificate of the test's own HTTPS host
      // has to be named for the replacement service to accept it.
      options.trustedCertificates = {UpdateHost::certificate().toPem()};
      options.packageInfo = std::move(package);
      updates.service = std::make_unique<UpdateService>(std::move(options));
    }
    // Both servers are members and already exist when the constructor body runs, so their
    // addresses can be written before the container is created and the session starts to load.
    testenv::pointEnvironmentAt(fake.baseUrl(), QStringLiteral("test-key"),
                                "UPDATE_MANIFEST_URL=" + updates.host.manifestUrl().toUtf8() + "\n");
    auto scripted = std::make_unique<ScriptedUserVerifier>();
    // The raw pointer has to be taken before the move: afterwards `scripted` is null and the
    // service holds the verifier.
    verifier = scripted.get();
    biometrics = std::make_unique<BiometricService>(std::move(scripted));
    // Each override hands out a pointer to a member of this Hub, so the container owns none of
    // them and must not outlive it. The pointers are looked up when a provider is first built, not
    // here, which lets a test swap `biometrics` between making the Hub and calling open().
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return &api; }),
        updateServiceProvider.overrideWith([this](state::Ref&) { return updates.service.get(); }),
        biometricServiceProvider.overrideWith([this](state::Ref&) { return biometrics.get(); }),
        printerAccessProvider.overrideWith([this](state::Ref&) -> PrinterAccess* { return &printers; }),
        fileDialogsProvider.overrideWith([this](state::Ref&) -> FileDialogs* { return &dialogs; }),
        linkOpenerProvider.overrideWith([this](state::Ref&) -> LinkOpener* { return &links; }),
    });
    // The session loads asynchronously, and a page built earlier would see it unfinished. A
    // failure aborts with qFatal, because a QVERIFY in a constructor would only return from it and
    // let the test go on with half a Hub.
    auto& session = container->read(authStateProvider);
    if (!QTest::qWaitFor([&] { return session.state().loaded; })) qFatal("the session never loaded");
    window = std::make_unique<AppNavigator>();
    window->resize(size);
    SnackBarHost* host = SnackBarHost::of(window.get());
    // The kind is read from the current bar inside the signal, while that bar is certain to be the
    // one announced. With the window as context object the connection ends together with it.
    QObject::connect(host, &SnackBarHost::barShown, window.get(), [this, host](const QString& text) {
      snacks.push_back({text, host->currentBar()->property("kind").toString()});
    });
  }

  // The window goes first because its pages hold references to the container, then the container
  // goes while the services it points to are still alive. Both happen before the members are
  // destroyed, so the event loop can still run to let the connections close.
  ~Hub() {
    window.reset();
    container.reset();
    // Open connections show up as QTcpSocket children of the fake server. They get up to 2000 ms
    // to finish by themselves; only if some remain is the port closed.
    const auto drained = [this] { return fake.findChildren<QTcpSocket*>().isEmpty(); };
    if (!QTest::qWaitFor(drained, 2000)) fake.closePort();
    testenv::forgetPreferences();
  }

  // The answer is queued before the request is made, since signIn() is waited for on the spot and
  // would otherwise meet a server with nothing to say. Call it before open() when the hub should
  // show the user from the start.
  void signIn() {
    Json user{{"id", "u1"}, {"email", "jane@varnok.test"}, {"name", "Jane Wanjiru"}};
    fake.enqueue(FakeHttpService::json(200, Json{{"user", user}, {"accessToken", "a"}, {"refreshToken", "r"}}));
    QCoro::waitFor(container->read(authProvider).signIn(QStringLiteral("jane@varnok.test"), QStringLiteral("pw")));
    if (!api.user()) qFatal("sign-in failed");
  }

  // Shows the hub as the window's only page, once its PIN state has been read.
  SettingsScreen* open() {
    // The pushed page belongs to the window from here on; `hub` is just a way to reach it and is
    // left pointing nowhere once the window drops the page.
    hub = new SettingsScreen(*container);
    async::start(window->push(hub), QStringLiteral("Showing the hub"));
    window->show();
    QCoreApplication::processEvents();
    // The hub builds its parts over several turns of the event loop, so a test that looked for a
    // tile straight after the push could find it missing. Stopping here gives one clear message
    // instead of a null pointer later.
    if (!testenv::whole(hub)) qFatal("the hub did not come together");
    return hub;
  }

  // This is the notifier the shown hub listens to, so a change made through it reaches the page
  // just as one made by another page would.
  SettingsNotifier& settings() { return container->read(settingsProvider); }

  // Searches everything below the window by object name, including dialogs and pages above the
  // hub, and returns null when nothing matches. Names shared by several pages, such as
  // "backButton", should be looked up from the page itself.
  template <class W = QWidget>
  [[nodiscard]] W* find(const QString& name) const {
    return window->findChild<W*>(name);
  }
  // Relies on the naming of the labels: "pinTile" has its text in "pinTileSubtitle". The label
  // must exist, as the result is used without a null check.
  [[nodiscard]] QString subtitle(const QString& tile) const {
    return find<QLabel>(tile + QStringLiteral("Subtitle"))->text();
  }
  [[nodiscard]] QString title(const QString& tile) const {
    return find<QLabel>(tile + QStringLiteral("Title"))->text();
  }
  // The event is delivered straight to the named widget, even when a dialog or another page lies
  // over it. That makes it possible to test the hub's own guards against a second tap, and it also
  // means a click here doesn't prove that a user could reach the widget.
  void click(const QString& name) const {
    QWidget* w = find(name);
    if (!w) qFatal("no %s", qPrintable(name));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  }
  // Finds a button by its exact visible text. Null stands for both "no alert yet" and "no such
  // button", so tests poll it with QTRY_VERIFY until the dialog has appeared, and only then click.
  [[nodiscard]] QPushButton* alertButton(const QString& text) const {
    auto* alert = window->findChild<AlertDialog*>();
    if (!alert) return nullptr;
    for (auto* b : alert->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // Tests compare the whole list, so a second, unexpected bar fails them as much as a wrong text
  // does.
  [[nodiscard]] QStringList snackTexts() const {
    QStringList out;
    for (const Snack& s : snacks) out << s.text;
    return out;
  }

  // Members are destroyed from the bottom up, so the order matters: the window and container are
  // declared after the services and servers they use. The servers come first because the
  // constructor needs their addresses.
  updatetest::Fixture updates;
  FakeHttpService fake;
  ApiService api;
  // Valid only as long as the service made in the constructor is in place. A test that assigns
  // another one to `biometrics` has to keep a pointer to its own verifier.
  ScriptedUserVerifier* verifier;  // Owned by biometrics.
  std::unique_ptr<BiometricService> biometrics;
  ScriptedPrinterAccess printers;
  ScriptedFileDialogs dialogs;
  RecordingLinkOpener links;
  std::unique_ptr<state::ProviderContainer> container;
  std::unique_ptr<AppNavigator> window;
  // Null until open() runs or a test places a hub itself.
  SettingsScreen* hub = nullptr;  // Owned by the window.
  std::vector<Snack> snacks;
};

// A verification that waits until the test answers it.
class HeldVerifier : public UserVerifier {
 public:
  // Support is confirmed at once, so the only point at which the hub's check can be held up is
  // verify().
  QCoro::Task<bool> isSupported() override { co_return true; }
  QCoro::Task<bool> canCheckBiometrics() override { co_return true; }
  // The count goes up before the wait, so a test can tell that the question has been asked while
  // the answer is still open.
  QCoro::Task<Outcome> verify(QString) override {
    ++asked;
    co_return co_await Completion<Outcome>::wait(answer);
  }

  // Completing this lets the waiting verify() return. It is shared so that the test and the
  // suspended call can both hold it.
  std::shared_ptr<Completion<Outcome>> answer = Completion<Outcome>::create();
  int asked = 0;
};

// Stands in for the sign-in gate around the shell: once the session ends it drops what
// it shows, as the gate drops the shell.
class DroppingGate : public QWidget {
 public:
  // Adding the content to the layout makes it a child of the gate, so it's deleted with the gate
  // unless the session ends first.
  DroppingGate(state::ProviderContainer& container, QWidget* content) : m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(content);
    m_session = container.listen(authStateProvider, [this](SessionNotifier& s) {
      // The listener runs on session changes of every sort, so it acts only when the user is gone
      // and the content still exists. The QPointer turns null after the deletion, which keeps a
      // later change from touching a dead widget.
      if (!s.state().user && m_content) {
        AppNavigator::markLeaving(m_content);
        // Deferred, because the session ends in the course of a sign-out that the hub itself
        // started, and deleting the page at once could pull it away from under its own code.
        m_content->deleteLater();
      }
    });
  }

 private:
  // A QPointer, as the content can also be deleted by its parent without this class taking part.
  QPointer<QWidget> m_content;
  // Holds the subscription for as long as the gate lives.
  state::ProviderSubscription m_session;
};

}  // namespace

// Each test builds its own Hub, so no session, window or stored setting carries over from one data
// row to the next. Results that need the event loop are awaited with the QTRY macros; a plain
// QCOMPARE right after an action states that the effect must already be there.
class SettingsScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    // Anything handed back by load() fails the setup, and Qt Test then skips the tests rather than
    // running them with the wrong fonts.
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }
  // The theme is set for the whole application, and this runs after each data row, also a failed
  // one, so a dark row can't colour the tests after it.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  // The hub left before its last turn (a tab left at once) builds nothing more and goes
  // whole, at whichever turn it is left.
  void theHubLeftWhileItComesTogetherGoesCleanly_data() {
    QTest::addColumn<int>("turns");
    // The values are how many event loop turns the hub gets before it is left; 0 leaves it before
    // any of the later building has run.
    for (int turns : {0, 1, 2, 4}) QTest::addRow("after %d turns", turns) << turns;
  }
  void theHubLeftWhileItComesTogetherGoesCleanly() {
    QFETCH(int, turns);
    Hub h;
    h.window->push(new QWidget, Route{.transition = Route::Transition::None});  // the page left to
    h.window->show();
    QVERIFY(testenv::leftWhileBuilding(*h.window, new SettingsScreen(*h.container), turns));
    // Had a pending building step still run, it would have left parts behind in the window. The
    // second check makes sure that the page itself has gone too.
    QVERIFY(!h.find(QStringLiteral("signOutTile")));
    QVERIFY(!h.find(QStringLiteral("settingsScreen")));
  }

  void theShellsSettingsEntryIsTheHub() {
    Hub h;
    // The page is declared after the Hub, so it is destroyed first, while the container it refers
    // to still exists. It is never shown and no events run, so the title has to be there straight
    // from build().
    std::unique_ptr<QWidget> page(ScreenRegistry::build(ShellScreen::Settings, *h.container));
    QVERIFY(qobject_cast<SettingsScreen*>(page.get()));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("settingsTitle"))->text(), QStringLiteral("Settings"));
  }

  // What the entries say.

  void theSubtitlesFollowTheSettingsAtOnce_data() {
    // Qt Test requires a row's value to have exactly the column's type, which is why the lambdas
    // below are wrapped in Setup.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("subtitle");
    const Setup none = [](SettingsNotifier&) {};
    QTest::newRow("default currency") << none << "currencyTile"
                                      << "KSh - KES";
    QTest::newRow("another currency") << Setup([](SettingsNotifier& s) { QCoro::waitFor(s.setCurrency("USD", "$")); })
                                      << "currencyTile"
                                      << "$ - USD";
    QTest::newRow("tax off by default") << none << "taxSettingsTile"
                                        << "Tax disabled";
    // The rate is stored but the tax switch is still off, so the subtitle must go by the switch
    // and leave the 16 out.
    QTest::newRow("a rate while tax is off")
        << Setup([](SettingsNotifier& s) { QCoro::waitFor(s.setTaxRate(16)); }) << "taxSettingsTile"
        << "Tax disabled";
    // The rate is shown with one decimal, so 16 has to read "16.0%". Swapping the two setters
    // would still end in the same subtitle; the row before this one covers the state in between.
    QTest::newRow("VAT at 16") << Setup([](SettingsNotifier& s) {
      QCoro::waitFor(s.setTaxRate(16));
      QCoro::waitFor(s.setTaxEnabled(true));
    }) << "taxSettingsTile"
                               << "VAT rate: 16.0%";
    QTest::newRow("no discount") << none << "defaultDiscountTile"
                                 << "No default discount";
    QTest::newRow("a discount of 12.5") << Setup([](SettingsNotifier& s) {
      QCoro::waitFor(s.setDefaultDiscount(12.5));
    }) << "defaultDiscountTile"
                                        << "12.5%";
    QTest::newRow("default business") << none << "businessInfoTile"
                                      << "Varnok Business";
    QTest::newRow("a business name") << Setup([](SettingsNotifier& s) {
      QCoro::waitFor(s.updateBusinessInfo({"Mama Mboga", {}, {}, {}}));
    }) << "businessInfoTile"
                                     << "Mama Mboga";
  }
  void theSubtitlesFollowTheSettingsAtOnce() {
    QFETCH(Setup, setup);
    QFETCH(QString, tile);
    QFETCH(QString, subtitle);
    Hub h;
    h.open();
    // Changed while the hub is shown, as a page above it would.
    setup(h.settings());
    // Compared without a retry: by the time the setter's task has ended, the text must have
    // changed.
    QCOMPARE(h.subtitle(tile), subtitle);
    // The header is checked in each row, so it's covered both when the business name changes and
    // when it stays at the default.
    QCOMPARE(h.find<QLabel>(QStringLiteral("headerBusinessName"))->text(), h.settings().state().businessInfo.name);
  }

  void theAccountAndVersionEntriesShowTheUserAndTheInstalledBuild() {
    {
      // This Hub sits in its own block so that it is gone before the next one is made: both write
      // the same preferences and environment, and the destructor of the first would wipe what the
      // second had stored.
      Hub h;
      h.open();
      // Nobody is signed in here, so there is no e-mail address to show and the subtitle stays
      // empty.
      QCOMPARE(h.subtitle(QStringLiteral("editProfileTile")), QString());
      QCOMPARE(h.subtitle(QStringLiteral("appVersionTile")), QStringLiteral("Installed v1.4.0+17"));
      // A tap on the version only gives its touch feedback.
      h.click(QStringLiteral("appVersionTile"));
      QCoreApplication::processEvents();
      // A depth of 1 means the hub is still the only page, so the tap pushed nothing.
      QCOMPARE(h.window->depth(), 1);
      QVERIFY(h.snacks.empty());
    }

    Hub signedIn;
    signedIn.signIn();
    signedIn.open();
    QCOMPARE(signedIn.subtitle(QStringLiteral("editProfileTile")), QStringLiteral("jane@varnok.test"));
  }

  void aPackageThatCannotBeReadKeepsTheWaitingText_data() {
    // Covers both ways a reading can come to nothing: an empty PackageInfo without a version, and
    // an exception out of the reader.
    QTest::addColumn<bool>("throws");
    QTest::newRow("no version") << false;
    QTest::newRow("reading fails") << true;
  }
  void aPackageThatCannotBeReadKeepsTheWaitingText() {
    QFETCH(bool, throws);
    Hub h(QSize(900, 800), [throws]() -> PackageInfo {
      if (throws) throw std::runtime_error("no package");
      return {};
    });
    h.open();
    QCOMPARE(h.subtitle(QStringLiteral("appVersionTile")), QStringLiteral("Checking version..."));
  }

  void thePinEntryFollowsThePinAfterItsPageButNotAfterTheProfile() {
    Hub h;
    h.open();
    // The PIN state is read asynchronously after the hub is shown, so the title is polled. The
    // subtitle is then compared directly, because it has to change along with the title.
    QTRY_COMPARE(h.title(QStringLiteral("pinTile")), QStringLiteral("Set PIN"));
    QCOMPARE(h.subtitle(QStringLiteral("pinTile")), QStringLiteral("Set a security PIN"));

    h.click(QStringLiteral("pinTile"));
    // Skips the rest of the slide so that currentPage() is the settled page before its name is
    // checked.
    h.window->finishTransition();
    QCOMPARE(h.window->currentPage()->objectName(), QStringLiteral("changePinScreen"));
    // The PIN is set behind the open page, not through its form, so only a fresh read on the way
    // back can change the title. A temporary PinService is enough, as the hub sees the PIN without
    // sharing that object.
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    h.window->pop();
    h.window->finishTransition();
    QTRY_COMPARE(h.title(QStringLiteral("pinTile")), QStringLiteral("Change PIN"));
    QCOMPARE(h.subtitle(QStringLiteral("pinTile")), QStringLiteral("Update your security PIN"));

    // "Edit Profile" does not read the PIN state again.
    h.click(QStringLiteral("editProfileTile"));
    h.window->finishTransition();
    QCOMPARE(h.window->currentPage()->objectName(), QStringLiteral("profileEditScreen"));
    // With the PIN really gone, a title that still says "Change PIN" can only come from the
    // earlier read. That's how the test shows that closing this page triggers no new one.
    QCoro::waitFor(PinService().clearPin());
    h.window->pop();
    h.window->finishTransition();
    // Gives a read that shouldn't happen the chance to run and show itself before the comparison.
    QCoreApplication::processEvents();
    QCOMPARE(h.title(QStringLiteral("pinTile")), QStringLiteral("Change PIN"));
  }

  // Switches and the theme.

  void eachSwitchStoresItsSettingAtOnce_data() {
    // `name` is the stem of the object names, so "barcodeScanner" gives "barcodeScannerSwitch" and
    // "barcodeScannerTile". `key` is the name in the preferences, and `before` is the default the
    // switch must start from.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("byTheRow");
    QTest::newRow("low stock alerts") << "lowStockAlerts"
                                      << "low_stock_alerts" << true << false;
    QTest::newRow("barcode scanner") << "barcodeScanner"
                                     << "barcode_scanner" << false << false;
    QTest::newRow("push notifications") << "pushNotifications"
                                        << "push_notifications" << true << false;
    QTest::newRow("email notifications") << "emailNotifications"
                                         << "email_notifications" << false << false;
    QTest::newRow("barcode scanner, by its row") << "barcodeScanner"
                                                 << "barcode_scanner" << false << true;
  }
  void eachSwitchStoresItsSettingAtOnce() {
    QFETCH(QString, name);
    QFETCH(QString, key);
    QFETCH(bool, before);
    QFETCH(bool, byTheRow);
    Hub h;
    h.open();
    auto* toggle = h.find<ToggleSwitch>(name + QStringLiteral("Switch"));
    QCOMPARE(toggle->isChecked(), before);
    // The key must be absent at first, so the starting position comes from the default and the
    // value found later can only have been written by the click.
    QVERIFY(!prefs::open()->contains(key));
    if (byTheRow) {
      auto* row = h.find(name + QStringLiteral("Tile"));
      // Aims 60 pixels from the left edge at half height, at the row and not at the switch, to
      // show that the row itself passes the tap on.
      QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(60, row->height() / 2));
    } else {
      QTest::mouseClick(toggle, Qt::LeftButton);
    }
    // Read back without waiting: the value has to be stored by the time the click returns. A
    // default of true must now be false, and the other way round.
    QCOMPARE(prefs::open()->value(key).toBool(), !before);
    QCOMPARE(toggle->isChecked(), !before);
    // Loading from storage must give the same settings as the ones in memory, so the click may not
    // have changed one without the other, nor touched another setting.
    QCOMPARE(SettingsNotifier::load(), h.settings().state());
    QVERIFY(h.snacks.empty());
  }

  void aSwitchThatCannotBeStoredShowsTheStoredValueAndSaysSo() {
    Hub h;
    h.open();
    auto* toggle = h.find<ToggleSwitch>(QStringLiteral("barcodeScannerSwitch"));
    {
      // Storing fails only while this object lives. The wait for the message is inside the block
      // too, so the failure has been dealt with before writing becomes possible again.
      testenv::UnwritablePreferences unwritable;
      QTest::mouseClick(toggle, Qt::LeftButton);
      QTRY_COMPARE(h.snackTexts(), QStringList{SettingsScreen::kSaveFailed});
    }
    QCOMPARE(h.snacks.front().kind, QStringLiteral("failure"));
    // The default is off and nothing was stored, so both the state and the switch have to be back
    // at off rather than keep the position of the tap.
    QVERIFY(!h.settings().state().barcodeScanner);
    QVERIFY(!toggle->isChecked());
  }

  void theThemeChoiceSwitchesAtOnceAndIsStored_data() {
    // `index` is the position in the combo box and `mode` the enum value as an int. The expected
    // icon is given as a code point and turned into a glyph for the comparison.
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<uint>("icon");
    QTest::newRow("dark") << 2 << int(ThemeMode::dark) << "Dark mode" << 0xEDDDu;
    QTest::newRow("light") << 1 << int(ThemeMode::light) << "Light mode" << 0xEFD1u;
    QTest::newRow("system") << 0 << int(ThemeMode::system) << "System default" << 0xEDB7u;
  }
  void theThemeChoiceSwitchesAtOnceAndIsStored() {
    QFETCH(int, index);
    QFETCH(int, mode);
    QFETCH(QString, subtitle);
    QFETCH(uint, icon);
    Hub h;
    // Starts from another mode than the one chosen.
    QCoro::waitFor(h.container->read(themeModeProvider).setThemeMode(index == 0 ? ThemeMode::dark : ThemeMode::system));
    h.open();
    auto* choice = h.find<QComboBox>(QStringLiteral("themeChoice"));
    QCOMPARE(choice->count(), 3);
    // Joining the three texts checks their order in one comparison; the indexes in the data rows
    // depend on it.
    QCOMPARE(choice->itemText(0) + choice->itemText(1) + choice->itemText(2), QStringLiteral("SystemLightDark"));
    // QComboBox emits activated() only for a choice by the user, not for setCurrentIndex(), so the
    // signal is sent by hand to stand in for the click.
    choice->setCurrentIndex(index);
    Q_EMIT choice->activated(index);
    QCOMPARE(int(h.container->read(themeModeProvider).state()), mode);
    QCOMPARE(h.subtitle(QStringLiteral("themeTile")), subtitle);
    QCOMPARE(h.find<SettingsTile>(QStringLiteral("themeTile"))->glyph(), AppIcons::line(char32_t(icon)));
    // A new start reads the same choice.
    QCOMPARE(prefs::open()->value(QStringLiteral("themeMode")).toInt(), mode);
    // A second container shares no state with the first, so the mode it reports must have been
    // read from the preferences.
    state::ProviderContainer restarted;
    QCOMPARE(int(restarted.read(themeModeProvider).state()), mode);
  }

  // The biometric lock.

  void turningTheBiometricLockOnChecksInOrder_data() {
    // `supported` sets both of the verifier's answers together, `outcome` is a Result as an int,
    // and `verifications` is how often the user should have been asked.
    QTest::addColumn<bool>("pin");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("verifications");
    const int verified = int(UserVerifier::Result::Verified);
    const int cancelled = int(UserVerifier::Result::Cancelled);
    const int failed = int(UserVerifier::Result::Failed);
    // Everything but the PIN is in order in this row, so the message shows that the PIN is checked
    // first. The next row has a PIN but no support, which is checked second; both must end with 0
    // verifications.
    QTest::newRow("no PIN") << false << true << verified << "Set a PIN before enabling biometric lock." << false << 0;
    QTest::newRow("no support") << true << false << verified
                                << "This device does not have biometric or Windows Hello support." << false << 0;
    QTest::newRow("cancelled") << true << true << cancelled << "Biometric setup was not completed." << false << 1;
    QTest::newRow("failed") << true << true << failed << "Biometric setup was not completed." << false << 1;
    QTest::newRow("confirmed") << true << true << verified << "Biometric lock enabled" << true << 1;
  }
  void turningTheBiometricLockOnChecksInOrder() {
    QFETCH(bool, pin);
    QFETCH(bool, supported);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    QFETCH(int, verifications);
    Hub h;
    // Set before open() so that the PIN is there by the time the switch is tapped.
    if (pin) QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    h.verifier->setSupported(supported);
    h.verifier->setCanCheckBiometrics(supported);
    // Queued in each row, also where the check should stop earlier. There the queued "verified"
    // makes a wrongly asked question visible, since it would turn the lock on.
    h.verifier->queueOutcome({UserVerifier::Result(outcome), {}});
    h.open();
    auto* toggle = h.find<ToggleSwitch>(QStringLiteral("biometricLockSwitch"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The message comes at the end of the check, so once it's there the busy state, the switch and
    // the stored value are compared without more waiting.
    QTRY_COMPARE(h.snackTexts(), QStringList{message});
    QVERIFY(!h.hub->biometricBusy());
    QCOMPARE(h.settings().state().biometricLock, stored);
    // The key may be missing when the lock was refused; the explicit default of false makes that
    // count as off.
    QCOMPARE(prefs::open()->value(QStringLiteral("biometric_lock"), false).toBool(), stored);
    QCOMPARE(toggle->isChecked(), stored);
    QVERIFY(toggle->isVisible());
    QVERIFY(!h.find(QStringLiteral("biometricLockSpinner"))->isVisible());
    QCOMPARE(h.verifier->verifyCount(), verifications);
    if (verifications > 0)
      QCOMPARE(h.verifier->lastReason(), QStringLiteral("Confirm biometric lock setup for Varnok"));
  }

  void whileTheVerificationRunsTheSwitchIsASpinner_data() {
    QTest::addColumn<bool>("leaves");
    QTest::newRow("the page stays") << false;
    QTest::newRow("the page has gone meanwhile") << true;
  }
  void whileTheVerificationRunsTheSwitchIsASpinner() {
    QFETCH(bool, leaves);
    Hub h;
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    auto held = std::make_unique<HeldVerifier>();
    HeldVerifier* verifier = held.get();
    // Swapped in before open(), so the hub gets the held verifier. The scripted one is destroyed
    // here, which is why this test uses its own `verifier` and not h.verifier.
    h.biometrics = std::make_unique<BiometricService>(std::move(held));
    h.open();
    QPointer<SettingsScreen> hub(h.hub);
    auto* toggle = h.find<ToggleSwitch>(QStringLiteral("biometricLockSwitch"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The PIN and support checks come first and are asynchronous, so the test waits until the
    // question has really been asked before it looks at the spinner.
    QTRY_COMPARE(verifier->asked, 1);
    QVERIFY(h.hub->biometricBusy());
    QVERIFY(!toggle->isVisible());
    QVERIFY(h.find(QStringLiteral("biometricLockSpinner"))->isVisible());
    // A tap on the entry meanwhile starts nothing.
    h.click(QStringLiteral("biometricLockTile"));
    // A second verification would have raised the count to 2.
    QCOMPARE(verifier->asked, 1);

    if (leaves) {
      // Replacing all pages removes the hub while its verification is still waiting.
      async::start(h.window->replaceAll(new QWidget, Route{.transition = Route::Transition::None}),
                   QStringLiteral("Leaving the hub"));
      // The deletion must be over before the answer comes, or this row would only repeat the one
      // where the page stays.
      QTRY_VERIFY(hub.isNull());
    }
    verifier->answer->complete({UserVerifier::Result::Verified, {}});
    // The confirmed choice is stored either way; only a page still shown says so.
    QTRY_VERIFY(h.settings().state().biometricLock);
    if (leaves) {
      QCoreApplication::processEvents();
      QVERIFY(h.snacks.empty());
      // The hub and its switch no longer exist in this row, so the checks below, which use both,
      // must not be reached.
      return;
    }
    QTRY_COMPARE(h.snackTexts(), QStringList{"Biometric lock enabled"});
    QVERIFY(!h.hub->biometricBusy());
    QVERIFY(toggle->isVisible() && toggle->isChecked());
    QVERIFY(!h.find(QStringLiteral("biometricLockSpinner"))->isVisible());
  }

  void turningTheBiometricLockOffAsksNothing() {
    Hub h;
    // Turned on through the notifier, which skips the PIN and the verification, so any question
    // counted at the end would come from turning the lock off.
    QCoro::waitFor(h.settings().setBiometricLock(true));
    h.open();
    auto* toggle = h.find<ToggleSwitch>(QStringLiteral("biometricLockSwitch"));
    QVERIFY(toggle->isChecked());
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTRY_COMPARE(h.snackTexts(), QStringList{"Biometric lock turned off"});
    QVERIFY(!h.settings().state().biometricLock);
    QVERIFY(!toggle->isChecked());
    QCOMPARE(h.verifier->verifyCount(), 0);
  }

  // The manual update check, against the HTTPS update host.

  void theManualCheckSaysWhetherTheBuildIsCurrentOrTheCheckFailed_data() {
    // `manifest` is only a label that the test turns into what the host serves.
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("kind");
    QTest::newRow("up to date") << "current"
                                << "You are up to date (v1.4.0+17)."
                                << "info";
    QTest::newRow("no manifest") << "404" << SettingsScreen::kUpdateCheckFailed << "failure";
    QTest::newRow("not a manifest") << "not json" << SettingsScreen::kUpdateCheckFailed << "failure";
  }
  void theManualCheckSaysWhetherTheBuildIsCurrentOrTheCheckFailed() {
    QFETCH(QString, manifest);
    QFETCH(QString, message);
    QFETCH(QString, kind);
    Hub h;
    // The installed build is 17, so an offer whose latest build is also 17 is no update.
    if (manifest == u"current")
      h.updates.host.serveManifest(h.updates.offer(updatetest::installerBytes(), {.latestBuild = 17}));
    if (manifest == u"404") h.updates.host.serve(UpdateHost::kManifestPath, UpdateHost::file("no", 404));
    // The request succeeds here but its body is a web page, so the failure has to come from
    // reading the manifest and not from the transfer.
    if (manifest == u"not json") h.updates.host.serve(UpdateHost::kManifestPath, UpdateHost::file("<html>"));
    h.open();
    // Two quick taps run one check.
    h.click(QStringLiteral("checkForUpdatesTile"));
    // Checked with no event loop turn in between: the busy flag must be set within the first
    // click, otherwise the second tap could start another check.
    QVERIFY(h.hub->checkingForUpdates());
    QVERIFY(h.find(QStringLiteral("updateCheckSpinner"))->isVisible());
    h.click(QStringLiteral("checkForUpdatesTile"));
    QTRY_COMPARE(h.snackTexts(), QStringList{message});
    QCOMPARE(h.snacks.front().kind, kind);
    QVERIFY(!h.hub->checkingForUpdates());
    QVERIFY(!h.find(QStringLiteral("updateCheckSpinner"))->isVisible());
    // Counted after the result has arrived, so a second request made by the second tap would be
    // included.
    QCOMPARE(h.updates.host.count(UpdateHost::kManifestPath), 1);
    QVERIFY(!h.find(QStringLiteral("updateDialog")));
  }

  void aNewerBuildOpensTheDialogAndNoSecondCheckWhileItIsOpen() {
    Hub h;
    // No build is given this time, so the fixture's default offer is used, which has to be newer
    // than the installed 17 for the dialog to open.
    h.updates.host.serveManifest(h.updates.offer(updatetest::installerBytes()));
    h.open();
    h.click(QStringLiteral("checkForUpdatesTile"));
    QTRY_VERIFY(h.find<UpdateDialog>(QStringLiteral("updateDialog")));
    QCOMPARE(h.find<QLabel>(QStringLiteral("currentVersionLabel"))->text(), QStringLiteral("Current: v1.4.0+17"));
    // The check counts as running until the dialog is closed, and this is what holds off the next
    // tap.
    QVERIFY(h.hub->checkingForUpdates());
    // The click reaches the tile although the dialog lies over it, so it tests the hub's own
    // guard. The events run afterwards give an unwanted request time to show up in the count.
    h.click(QStringLiteral("checkForUpdatesTile"));
    QCoreApplication::processEvents();
    QCOMPARE(h.updates.host.count(UpdateHost::kManifestPath), 1);

    h.click(QStringLiteral("laterButton"));
    // Closing the dialog ends the check, and putting the update off must do so without a message.
    QTRY_VERIFY(!h.hub->checkingForUpdates());
    QTRY_VERIFY(!h.find(QStringLiteral("updateDialog")));
    QVERIFY(h.snacks.empty());
  }

  // Reset.

  void resetAsksWhatItResetsThenShowsTheDefaults() {
    // The settings checked after the reset are first moved away from their defaults, except the
    // low stock alerts, so a value that was left alone can't pass for a reset one. The first round
    // cancels and the second confirms.
    Hub h;
    QCoro::waitFor(h.settings().updateBusinessInfo({QStringLiteral("Mama Mboga"), {}, {}, {}}));
    QCoro::waitFor(h.settings().setTaxRate(16));
    QCoro::waitFor(h.settings().setTaxEnabled(true));
    QCoro::waitFor(h.settings().setDefaultDiscount(10));
    QCoro::waitFor(h.settings().setBarcodeScanner(true));
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    h.open();
    // Makes sure the hub has seen the PIN, so that "Set PIN" at the end is a real change and not
    // the text from before the first read.
    QTRY_COMPARE(h.title(QStringLiteral("pinTile")), QStringLiteral("Change PIN"));

    h.click(QStringLiteral("resetDataTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Cancel")));
    QCOMPARE(h.find<QLabel>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Reset All Data?"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("alertMessage"))->text(), SettingsScreen::kResetQuestion);
    QVERIFY(h.alertButton(QStringLiteral("Reset")));
    QTest::mouseClick(h.alertButton(QStringLiteral("Cancel")), Qt::LeftButton);
    // The closed alert must be gone before the tile is clicked again, or alertButton() could find
    // a button of the old dialog.
    QTRY_VERIFY(!h.window->findChild<AlertDialog*>());
    QCOMPARE(h.settings().state().businessInfo.name, QStringLiteral("Mama Mboga"));

    h.click(QStringLiteral("resetDataTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Reset")));
    QTest::mouseClick(h.alertButton(QStringLiteral("Reset")), Qt::LeftButton);
    QTRY_COMPARE(h.snackTexts(), QStringList{"All settings have been reset"});
    QCOMPARE(h.find<QLabel>(QStringLiteral("headerBusinessName"))->text(), QStringLiteral("Varnok Business"));
    QCOMPARE(h.subtitle(QStringLiteral("taxSettingsTile")), QStringLiteral("Tax disabled"));
    QCOMPARE(h.subtitle(QStringLiteral("defaultDiscountTile")), QStringLiteral("No default discount"));
    QVERIFY(!h.find<ToggleSwitch>(QStringLiteral("barcodeScannerSwitch"))->isChecked());
    // This switch is on by default, so it shows that the reset restores defaults and doesn't just
    // turn everything off.
    QVERIFY(h.find<ToggleSwitch>(QStringLiteral("lowStockAlertsSwitch"))->isChecked());
    // The reset removed the PIN, and the entry says so.
    QTRY_COMPARE(h.title(QStringLiteral("pinTile")), QStringLiteral("Set PIN"));
  }

  // The reset waits for its end: a failure is said in red, never "reset".
  void aResetThatFailsSaysSoInRed() {
    Hub h;
    h.open();
    // The cast holds because the Hub's constructor gives ApiService a MemorySecretStore.
    auto& secrets = static_cast<MemorySecretStore&>(h.api.secrets());
    // Switched to failing only after the hub is open, so the fault hits the reset and not the
    // loading of the page.
    secrets.setFailing(true);
    h.click(QStringLiteral("resetDataTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Reset")));
    QTest::mouseClick(h.alertButton(QStringLiteral("Reset")), Qt::LeftButton);
    QTRY_COMPARE(h.snackTexts(), QStringList{SettingsScreen::kResetFailed});
    QCOMPARE(h.snacks.front().kind, QStringLiteral("failure"));
  }

  // Sign-out.

  void signingOutAsksFirstThenLeavesOnlyAFreshGate() {
    Hub h;
    h.signIn();
    // Without a PIN set here, the last check of this test would pass even if signing out cleared
    // nothing.
    QCoro::waitFor(PinService().setPin(QStringLiteral("1234")));
    h.open();
    // h.hub isn't cleared when the page is deleted; the QPointer is, so it can tell when the hub
    // has gone.
    QPointer<SettingsScreen> hub(h.hub);

    h.click(QStringLiteral("signOutTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Cancel")));
    QCOMPARE(h.find<QLabel>(QStringLiteral("alertTitle"))->text(), QStringLiteral("Sign Out?"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("alertMessage"))->text(),
             QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared."));
    QTest::mouseClick(h.alertButton(QStringLiteral("Cancel")), Qt::LeftButton);
    QTRY_VERIFY(!h.window->findChild<AlertDialog*>());
    // Cancelling must leave the session as it was.
    QVERIFY(h.api.user());

    h.click(QStringLiteral("signOutTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Sign Out")));
    QTest::mouseClick(h.alertButton(QStringLiteral("Sign Out")), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<AuthWrapper*>(h.window->currentPage()));
    // Ends the page change so that the outgoing hub can be released and the wait below doesn't
    // hang on an animation.
    h.window->finishTransition();
    QTRY_VERIFY(hub.isNull());
    // With the gate as the only page and nothing to pop, there is no way back to a page of the
    // ended session.
    QCOMPARE(h.window->depth(), 1);
    QVERIFY(!h.window->canPop());
    QVERIFY(!h.api.user());
    QVERIFY(!QCoro::waitFor(PinService().isPinSet()));
  }

  // The gate drops the shell, and the hub in it, as the session ends: the fresh gate
  // still replaces everything.
  void signingOutReachesTheGateWhenTheHubIsDroppedMeanwhile() {
    Hub h;
    h.signIn();
    // Built by hand because open() would push the hub itself as the page, while here it has to sit
    // inside the gate. h.hub is still set so that the checks work as usual.
    h.hub = new SettingsScreen(*h.container);
    QPointer<SettingsScreen> hub(h.hub);
    auto* gate = new DroppingGate(*h.container, h.hub);
    async::start(h.window->push(gate), QStringLiteral("Showing the gate"));
    h.window->show();
    QCoreApplication::processEvents();
    // The hub builds over several turns here as well, so it must be complete before its last tile
    // is looked up.
    QVERIFY(testenv::whole(h.hub));

    h.click(QStringLiteral("signOutTile"));
    QTRY_VERIFY(h.alertButton(QStringLiteral("Sign Out")));
    QTest::mouseClick(h.alertButton(QStringLiteral("Sign Out")), Qt::LeftButton);
    // The hub is gone before the sign-in gate is looked for, so the rest of the sign-out has to
    // work without the page that started it.
    QTRY_VERIFY(hub.isNull());
    QTRY_VERIFY(qobject_cast<AuthWrapper*>(h.window->currentPage()));
    QCOMPARE(h.window->depth(), 1);
  }

  // Every entry opens its page.

  void eachEntryOpensItsPageAndBackReturns_data() {
    // All three columns are object names: the widget to click on the hub, the page that must then
    // be on top, and that page's own back button.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("back");
    const QString back = QStringLiteral("backButton");
    // The button in the header and the business tile are two ways to the same page, so each has
    // its own row.
    QTest::newRow("header edit") << "editBusinessButton"
                                 << "businessInfoScreen" << back;
    QTest::newRow("edit profile") << "editProfileTile"
                                  << "profileEditScreen" << back;
    QTest::newRow("business") << "businessInfoTile"
                              << "businessInfoScreen" << back;
    QTest::newRow("currency") << "currencyTile"
                              << "currencyScreen" << back;
    QTest::newRow("tax") << "taxSettingsTile"
                         << "taxSettingsScreen" << back;
    QTest::newRow("receipt") << "receiptSettingsTile"
                             << "receiptSettingsScreen" << back;
    QTest::newRow("printer") << "printerSetupTile"
                             << "printerSetupScreen" << back;
    QTest::newRow("discount") << "defaultDiscountTile"
                              << "defaultDiscountScreen" << back;
    QTest::newRow("categories") << "categoriesTile"
                                << "categoriesScreen"
                                << "categoriesBackButton";
    QTest::newRow("PIN") << "pinTile"
                         << "changePinScreen" << back;
    QTest::newRow("help") << "helpSupportTile"
                          << "helpSupportScreen" << back;
    QTest::newRow("privacy") << "privacyPolicyTile"
                             << "privacyPolicyScreen" << back;
    QTest::newRow("terms") << "termsOfServiceTile"
                           << "termsOfServiceScreen" << back;
  }
  void eachEntryOpensItsPageAndBackReturns() {
    QFETCH(QString, entry);
    QFETCH(QString, page);
    QFETCH(QString, back);
    // With motion on, as users have it: the page slides in and its back button slides it out.
    Motion::ScopedMotion motion(true);
    Hub h;
    h.open();
    h.click(entry);
    // The page change and the end of the slide are awaited separately, because the new page is
    // already current while it is still moving.
    QTRY_VERIFY(h.window->currentPage() != h.hub);
    QTRY_VERIFY(!h.window->isTransitioning());
    QCOMPARE(h.window->currentPage()->objectName(), page);
    // Searched below the current page and not the window, since most of these pages use the same
    // name for the button.
    QWidget* backButton = h.window->currentPage()->findChild<QWidget*>(back);
    QTRY_VERIFY(backButton && backButton->isVisible());
    QTest::mouseClick(backButton, Qt::LeftButton);
    // The cast is there because QCOMPARE needs both sides to have the same type.
    QTRY_COMPARE(h.window->currentPage(), static_cast<QWidget*>(h.hub));
    QTRY_VERIFY(!h.window->isTransitioning());
  }

  // Looks.

  void fitsWideAndNarrowInBothThemes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 380 << false;
    QTest::newRow("narrow dark") << 380 << true;
  }
  void fitsWideAndNarrowInBothThemes() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    // Applied before the Hub exists, so the page is built in the theme under test and not restyled
    // afterwards.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Hub h(QSize(width, 900));
    // The user and an enabled tax rate fill the subtitles that would otherwise be empty or short,
    // so the narrow width is tested with real text.
    h.signIn();
    QCoro::waitFor(h.settings().setTaxRate(16));
    QCoro::waitFor(h.settings().setTaxEnabled(true));
    h.open();
    auto* scroll = h.find<QScrollArea>(QStringLiteral("settingsScroll"));
    // The content may not be wider than the visible part, which together with the hidden scroll
    // bar rules out sideways scrolling at 380 pixels.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(h.find(QStringLiteral("settingsBody"))->width() <= settingsui::kMaxWidth);
    // The whole page scrolls, down to "Sign Out".
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // A width of 380 gives "narrow" and 1100 gives "wide", so the first picture of the wide dark
    // row is named "settings-top-wide-dark" and no row overwrites another's.
    const QString suffix = QStringLiteral("-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light");
    testenv::saveShot(h.window.get(), QStringLiteral("settings-top") + suffix);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    QCoreApplication::processEvents();
    testenv::saveShot(h.window.get(), QStringLiteral("settings-middle") + suffix);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // The visible region is clipped by the scroll area, so a height above 0 means that the last
    // entry really comes into view at the end of the scroll range.
    QVERIFY(h.find(QStringLiteral("signOutTile"))->visibleRegion().boundingRect().height() > 0);
    testenv::saveShot(h.window.get(), QStringLiteral("settings-end") + suffix);
  }
};

// The test class with its Q_OBJECT is declared in a source file and not in a header, so the
// generated .moc has to be included below it.
VARNOK_TEST_MAIN(SettingsScreenTest)
#include "settings_screen_test.moc"
