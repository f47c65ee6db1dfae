// The profile page against varnok-service: the fields from the profile (the name split,
// the phone without its dial digits, the country from the dial code), the required
// fields, what a save sends (the dial digits in front, a typed leading 0 dropped), a
// photo upload then a save keeping the new photo; and the phone rules on their own.
#include "core/providers/user_provider.h"
#include "core/services/printing_platform.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "data/repositories/user_repository.h"
#include "features/settings/presentation/screens/profile_edit_screen.h"
#include "features/settings/presentation/widgets/phone_country.h"
#include "shared/widgets/snack_bar.h"
#include "support/screen_harness.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The signed-in demo user's page in a window with a page below it.
struct ProfilePage {
  // Signs the demo user in and replaces the file dialogs with scripted ones, so the photo tests
  // run without a real picker.
  explicit ProfilePage(ServiceFixture& service, QSize size = QSize(900, 800))
      : session(service, ServiceFixture::demoEmail(), std::chrono::hours(1),
                {fileDialogsProvider.overrideWith([this](state::Ref&) -> FileDialogs* { return &dialogs; })}) {
    window.resize(size);
    // The empty page below gives a save something to return to: depth() is 2 with the profile page
    // open and 1 once it has closed.
    async::start(drop(window.push(new QWidget)), QStringLiteral("root"));
    window.show();
    // Listens from before the profile page exists, so no message is missed. It is created here
    // because SnackBarHost::of() needs the finished window.
    shown = std::make_unique<QSignalSpy>(SnackBarHost::of(&window), &SnackBarHost::barShown);
  }
  // Ends the spy while the window it listens to still exists.
  ~ProfilePage() { shown.reset(); }

  // Opens the page once the profile as stored now has arrived, and waits for the form.
  ProfileEditScreen* open() {
    // The provider may still hold an earlier profile, so the name is read from the service and
    // used to recognise the current one.
    const QString name = stored().name;
    auto& profile = session.hold(currentUserProfileProvider);
    // Tests for a profile before looking into it, as there is none until the first load arrives. A
    // timeout makes open() return null, which callers check with QVERIFY.
    if (!QTest::qWaitFor([&] { return profile.state().profile && profile.state().profile->name == name; }, 10000))
      return nullptr;
    page = new ProfileEditScreen(*session.container);
    async::start(drop(window.push(page)), QStringLiteral("profile page"));
    window.finishTransition();
    // The page first loads its data, so the wait ends when the first name field has become visible
    // and can be typed into.
    if (!QTest::qWaitFor([this] { return find<QLineEdit>("firstNameField")->isVisible(); }, 10000)) return nullptr;
    return page;
  }
  template <class W = QWidget>
  W* find(const char* name) {
    return testenv::find<W>(&window, QString::fromLatin1(name));
  }
  QString text(const char* name) { return find<QLineEdit>(name)->text(); }
  // Replaces the text. Clearing from code does not count as an edit in Qt, but each key click
  // emits textEdited(), which pages use to tell a user's typing from a value set by code. An empty
  // value just leaves the field cleared.
  void type(const char* name, const QString& value) {
    find<QLineEdit>(name)->clear();
    QTest::keyClicks(find<QLineEdit>(name), value);
  }
  void save() { QTest::mouseClick(find("saveProfileButton"), Qt::LeftButton); }
  // Lists the text of each message since the window was built, oldest first. It is not emptied
  // between actions, so a second save in one test has to be compared with both messages.
  QStringList bars() const {
    QStringList out;
    for (const auto& args : *shown) out << args.at(0).toString();
    return out;
  }
  // The record the service holds now.
  UserModel stored() {
    // Asks the service directly and waits, so a test sees what was really saved and not what the
    // page remembers. The signed-in user must have a record, as the result is dereferenced
    // unchecked.
    const UserRepository& repo = session.container->read(userRepositoryProvider);
    return *QCoro::waitFor(repo.getUserProfile(session.api.user()->id));
  }
  // Changes the name, phone and dial code of the record as it stands now and writes it back. Call
  // it before open(), so that the form starts from these values.
  void storeProfile(const QString& name, const QString& phone, const QString& countryCode) {
    const UserRepository& repo = session.container->read(userRepositoryProvider);
    UserModel p = stored().copyWith(name, std::nullopt, phone, countryCode);
    // A QVERIFY here would leave just this helper and let the test go on with the wrong record, so
    // a failed write stops the whole run.
    if (!QCoro::waitFor(repo.updateUserProfile(p))) qFatal("the profile was not stored");
  }

  // Awaits the pushed page's task and throws its result away. Taking the task by value moves it
  // into the coroutine's own frame, where it stays alive until it has finished.
  static QCoro::Task<void> drop(QCoro::Task<QVariant> t) { co_await std::move(t); }

  // Members are destroyed from the bottom up: the window goes before the session whose container
  // the page was built from, and the dialogs outlive the session whose override points at them.
  ScriptedFileDialogs dialogs;
  ServiceSession session;
  AppNavigator window;
  // A guarded pointer, since the window closes the page after a successful save; it turns null if
  // the page is deleted.
  QPointer<ProfileEditScreen> page;
  std::unique_ptr<QSignalSpy> shown;
};

}  // namespace

// The tests share one running service and one demo user, so a saved record is still there for the
// next test. Those that need certain values store them first; the others count on a name starting
// with Demo and the dial code +254.
class ProfileEditScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
    // The service starts once for the whole class. If it does not start, its error text is
    // reported and the tests are skipped.
    QVERIFY2(m_service.start(), qPrintable(m_service.errorString()));
  }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void theRulesOfTheDialCodeAndTheNumber_data() {
    QTest::addColumn<QString>("dialCode");
    QTest::addColumn<QString>("iso");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // The stored number starts with the dial digits 254, so these are cut off for display.
    QTest::newRow("Kenya with its digits") << "+254"
                                           << "KE"
                                           << "254712345678"
                                           << "712345678";
    // 0712345678 does not start with 254, so just its leading 0 is dropped.
    QTest::newRow("a stored leading 0") << "+254"
                                        << "KE"
                                        << "0712345678"
                                        << "712345678";
    QTest::newRow("neither") << "+254"
                             << "KE"
                             << "712000001"
                             << "712000001";
    QTest::newRow("Emirates") << "+971"
                              << "AE"
                              << "971501234567"
                              << "501234567";
    // An unknown dial code falls back to KE for the country, yet its own digits 33 are still
    // removed. The number is split by the digits passed in, not by the country found.
    QTest::newRow("not in the table") << "+33"
                                      << "KE"
                                      << "33612345678"
                                      << "612345678";
    QTest::newRow("two plus signs") << "++44"
                                    << "GB"
                                    << "447700900123"
                                    << "7700900123";
  }
  void theRulesOfTheDialCodeAndTheNumber() {
    QFETCH(QString, dialCode);
    QFETCH(QString, iso);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(phonecountry::isoFromDial(dialCode), iso);
    // nationalPart() gets bare digits, so each plus sign is removed: "++44" becomes "44", and
    // 447700900123 is shown as 7700900123.
    QString digits = dialCode;
    digits.remove(u'+');
    QCOMPARE(phonecountry::nationalPart(digits, stored), shown);
  }

  void aTypedNumberIsStoredWithTheDialDigitsAndWithoutItsZero_data() {
    QTest::addColumn<QString>("dialCode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("national part") << "+254"
                                   << "712345678"
                                   << "254712345678";
    // The blanks go first, giving 0712345678, then the 0, giving 712345678; with 254 in front this
    // is 254712345678.
    QTest::newRow("with its leading 0 and blanks") << "+254"
                                                   << " 0712 345 678 "
                                                   << "254712345678";
    QTest::newRow("another country") << "+256"
                                     << "0772123456"
                                     << "256772123456";
  }
  void aTypedNumberIsStoredWithTheDialDigitsAndWithoutItsZero() {
    QFETCH(QString, dialCode);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(phonecountry::storedNumber(dialCode, typed), std::optional<QString>(stored));
    // Blanks alone give no number at all, not the bare dial digits.
    QCOMPARE(phonecountry::storedNumber(dialCode, QStringLiteral("  ")), std::nullopt);
  }

  void theFormStartsFromTheProfile() {
    ProfilePage p(m_service);
    // The name is split at the first blank, so everything after Demo belongs to the last name.
    p.storeProfile(QStringLiteral("Demo Mama Owner"), QStringLiteral("254712345678"), QStringLiteral("+254"));
    QVERIFY(p.open());
    QCOMPARE(p.text("firstNameField"), QStringLiteral("Demo"));
    QCOMPARE(p.text("lastNameField"), QStringLiteral("Mama Owner"));
    QCOMPARE(p.text("profileEmailField"), ServiceFixture::demoEmail());
    // The address is shown but cannot be edited here.
    QVERIFY(!p.find<QLineEdit>("profileEmailField")->isEnabled());
    QCOMPARE(p.text("phoneField"), QStringLiteral("712345678"));
    QCOMPARE(p.page->isoCode(), QStringLiteral("KE"));
    QCOMPARE(p.find<QPushButton>("countrySelector")->text(), QStringLiteral("KE  +254"));
    // Gender and account number are not set by storeProfile(); they come from the demo user's
    // record in the service.
    QCOMPARE(p.find<QComboBox>("genderField")->currentText(), QStringLiteral("Female"));
    QVERIFY(p.find("accountNumberField")->isVisible());
    QCOMPARE(p.text("accountNumberField"), QStringLiteral("VNK-100001"));

    // Saved unchanged, the same number goes back.
    p.save();
    QTRY_COMPARE(p.bars(), QStringList{"Profile updated successfully!"});
    const UserModel after = p.stored();
    QCOMPARE(after.name, QStringLiteral("Demo Mama Owner"));
    QCOMPARE(after.phoneNum, std::optional<QString>(QStringLiteral("254712345678")));
    QCOMPARE(after.countryCode, std::optional<QString>(QStringLiteral("+254")));
    // A successful save also closes the page, leaving the empty root page.
    QTRY_VERIFY(p.window.depth() == 1);
  }

  void aOneWordNameAsksForTheLastName() {
    ProfilePage p(m_service);
    p.storeProfile(QStringLiteral("Demo"), QStringLiteral("712000001"), QStringLiteral("+254"));
    QVERIFY(p.open());
    QCOMPARE(p.text("firstNameField"), QStringLiteral("Demo"));
    QCOMPARE(p.text("lastNameField"), QString());
    p.save();
    // No wait is needed: the required fields are checked within the click, before anything could
    // be sent.
    QVERIFY(p.find("lastNameError")->isVisible());
    QCOMPARE(p.find<QLabel>("lastNameError")->text(), QStringLiteral("Last name is required"));
    QVERIFY(!p.find("firstNameError")->isVisible());
    QVERIFY(p.bars().isEmpty());
    // The message list and the record together show that the save was stopped and not merely
    // reported as an error.
    QCOMPARE(p.stored().name, QStringLiteral("Demo"));
  }

  void aNumberTypedWithItsZeroIsSavedWithoutIt() {
    ProfilePage p(m_service);
    QVERIFY(p.open());
    // The blanks and the 0 are dropped and the dial digits added, so the service must hold
    // 254712345678.
    p.type("phoneField", QStringLiteral("0712 345 678"));
    // The outer blanks are trimmed before the two parts are joined, so "  Owner Njeri " gives
    // "Demo Owner Njeri". The first name is left as it was.
    p.type("lastNameField", QStringLiteral("  Owner Njeri "));
    p.save();
    QTRY_COMPARE(p.bars(), QStringList{"Profile updated successfully!"});
    const UserModel after = p.stored();
    QCOMPARE(after.phoneNum, std::optional<QString>(QStringLiteral("254712345678")));
    QCOMPARE(after.name, QStringLiteral("Demo Owner Njeri"));
    QCOMPARE(after.gender, std::optional<QString>(QStringLiteral("Female")));
  }

  void anEmptiedNumberKeepsTheStoredOne() {
    ProfilePage p(m_service);
    p.storeProfile(QStringLiteral("Demo Owner"), QStringLiteral("254711111111"), QStringLiteral("+254"));
    QVERIFY(p.open());
    // An empty phone field does not block the save, and it must not wipe the number on record
    // either.
    p.find<QLineEdit>("phoneField")->clear();
    p.save();
    QTRY_COMPARE(p.bars(), QStringList{"Profile updated successfully!"});
    QCOMPARE(p.stored().phoneNum, std::optional<QString>(QStringLiteral("254711111111")));
  }

  void anotherCountryTakesEffectWithTheNextEditOfTheNumber() {
    ProfilePage p(m_service);
    QVERIFY(p.open());
    // As the country picker closes with Uganda's code.
    QTest::mouseClick(p.find("countrySelector"), Qt::LeftButton);
    auto* search = p.window.findChild<QLineEdit*>(QStringLiteral("countrySearchField"));
    QTRY_VERIFY(search);
    // Typing filters the list by hiding the entries that do not match; they remain in it.
    QTest::keyClicks(search, QStringLiteral("Uganda"));
    auto* list = p.window.findChild<QListWidget*>(QStringLiteral("countryList"));
    QListWidgetItem* uganda = nullptr;
    // Takes the first entry still showing. Hidden ones have to be skipped, as count() includes
    // them.
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) uganda = uganda ? uganda : list->item(i);
    QVERIFY(uganda);
    QCOMPARE(uganda->data(Qt::UserRole).toString(), QStringLiteral("UG"));
    // Emits the signal a click on the entry would cause, so the test does not depend on where the
    // row is drawn.
    Q_EMIT list->itemClicked(uganda);
    QTRY_COMPARE(p.find<QPushButton>("countrySelector")->text(), QStringLiteral("UG  +256"));
    QCOMPARE(p.page->dialCode(), QStringLiteral("+254"));  // nothing reported without an edit
    // This edit makes the page take over the chosen country's code, so the save below sends 256 in
    // front of the number and +256 as the country code.
    p.type("phoneField", QStringLiteral("772123456"));
    QCOMPARE(p.page->dialCode(), QStringLiteral("+256"));
    p.save();
    QTRY_COMPARE(p.bars(), QStringList{"Profile updated successfully!"});
    QCOMPARE(p.stored().phoneNum, std::optional<QString>(QStringLiteral("256772123456")));
    QCOMPARE(p.stored().countryCode, std::optional<QString>(QStringLiteral("+256")));
  }

  void aPhotoUploadThenASaveKeepsTheNewPhoto() {
    ProfilePage p(m_service);
    QVERIFY(p.open());
    const std::optional<QString> before = p.stored().image;
    // The folder and the picture in it last until the test ends, so the file is there whenever the
    // upload reads it.
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("me.png"));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(photo));
    // The answer has to be queued before the click, because the scripted dialog takes it from the
    // queue.
    p.dialogs.queueImage(photo);
    QTest::mouseClick(p.find("changePhotoButton"), Qt::LeftButton);
    QTRY_COMPARE(p.bars(), QStringList{"Profile photo updated"});
    QVERIFY(!p.page->uploading());
    const std::optional<QString> uploaded = p.stored().image;
    // The new value must differ from the old one, otherwise the last check could not tell a kept
    // photo from an overwritten one.
    QVERIFY(uploaded && !uploaded->isEmpty() && uploaded != before);
    // Saved at once, before the page's record could be fetched again.
    p.save();
    QTRY_COMPARE(p.bars(), (QStringList{"Profile photo updated", "Profile updated successfully!"}));
    // A save that sent the record loaded at opening would put the old photo back.
    QCOMPARE(p.stored().image, uploaded);
  }

  void aCancelledPickerDoesNothing() {
    ProfilePage p(m_service);
    QVERIFY(p.open());
    const std::optional<QString> before = p.stored().image;
    // With nothing queued, the scripted dialog answers as if the user had cancelled.
    QTest::mouseClick(p.find("changePhotoButton"), Qt::LeftButton);
    // Makes sure the picker was really asked, since the checks that follow would also hold if the
    // button did nothing.
    QTRY_COMPARE(p.dialogs.imageRequests(), 1);
    // Gives a wrongly started upload the chance to show itself before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!p.page->uploading());
    QVERIFY(p.bars().isEmpty());
    QCOMPARE(p.stored().image, before);
  }

  void aFailedUploadSaysSoInRed() {
    ProfilePage p(m_service);
    QVERIFY(p.open());
    // A path that does not exist makes the upload fail after a file has been picked.
    p.dialogs.queueImage(QStringLiteral("/no/such/picture.png"));
    QTest::mouseClick(p.find("changePhotoButton"), Qt::LeftButton);
    QTRY_COMPARE(p.bars().size(), 1);
    // The wording is left open; it just must not be the success message.
    QVERIFY(p.bars().first() != QLatin1String("Profile photo updated"));
    // The page has to leave its uploading state after a failure too.
    QVERIFY(!p.page->uploading());
  }

  void readsWellWideAndNarrowInBothThemes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 380 << false;
    QTest::newRow("narrow dark") << 380 << true;
  }
  void readsWellWideAndNarrowInBothThemes() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    ProfilePage p(m_service, QSize(width, 800));
    QVERIFY(p.open());
    // Emptying the required first name makes the save fail, so each picture shows the form with
    // its error text and the stored record stays as it was.
    p.type("firstNameField", QString());
    p.save();
    QVERIFY(p.find("firstNameError")->isVisible());
    testenv::saveShot(
        &p.window, QStringLiteral("profile-edit-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light"));
  }

 private:
  // Lives as long as the test object, so each ProfilePage, being local to a test, is gone before
  // the service is.
  ServiceFixture m_service;
};

VARNOK_TEST_MAIN(ProfileEditScreenTest)
#include "profile_edit_screen_test.moc"
