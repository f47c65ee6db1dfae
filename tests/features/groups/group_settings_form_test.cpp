// The group settings form on its own, offscreen: where its values start, what a save
// hands on (and in which order), the picture rules, and a save that outlives a switch to
// another group.
#include "core/services/api_errors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/groups/presentation/widgets/group_settings_form.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/toggle_switch.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QCoroSignal>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Lets a test hold an upload or a save until it says so.
class Gate : public QObject {
  Q_OBJECT
 public:
  // The signal is not remembered: it frees only a coroutine that is already waiting. A test must
  // therefore see the upload or save recorded before it opens the gate, or that coroutine would
  // wait for good.
  void open() { Q_EMIT opened(); }
 Q_SIGNALS:
  void opened();
};

struct Saved {
  QString groupId;
  GroupSettings settings;
};

// As it stands, a recorder lets everything through: null gates hold nothing back and an unset
// uploadFailure means the upload succeeds. A test sets just the fields it needs, after building
// its Harness and before clicking save.
struct Recorder {
  QList<Saved> saves;
  QStringList uploads;  // "path groupId"
  std::optional<QString> uploadFailure;
  Gate* uploadGate = nullptr;
  Gate* saveGate = nullptr;
};
// The upload and save functions are plain functions with nowhere to keep a test's data, so they
// find it through this pointer. It is valid only while a Harness lives, and one pointer means one
// Harness at a time.
Recorder* g_recorder = nullptr;

// The call is recorded before the gate, so a test can tell that the upload has begun while it is
// still held. The parameters are taken by value because they must survive the wait. The returned
// address is named after the group: "shop" gives shop.png, which shows later which group the
// picture was uploaded for.
QCoro::Task<QString> fakeUpload(QString path, QString groupId) {
  g_recorder->uploads << path + QStringLiteral(" ") + groupId;
  if (g_recorder->uploadGate) co_await qCoro(g_recorder->uploadGate, &Gate::opened);
  if (g_recorder->uploadFailure) throw PlainError(*g_recorder->uploadFailure);
  co_return QStringLiteral("https://img.example/") + groupId + QStringLiteral(".png");
}

// The save is noted first and held afterwards, so a test can read what was sent while the form
// still believes it is saving.
QCoro::Task<void> recordSave(QString groupId, GroupSettings settings) {
  g_recorder->saves.append({groupId, settings});
  if (g_recorder->saveGate) co_await qCoro(g_recorder->saveGate, &Gate::opened);
}

// The three flags come in the order approval, statements, withdrawals, and default to off; without
// an image the group has no picture at all, which is not the same as an empty one.
BusinessGroup group(const char* id, const char* name, std::optional<QString> image = std::nullopt,
                    bool approval = false, bool statements = false, bool withdrawals = false) {
  BusinessGroup g;
  g.id = QString::fromLatin1(id);
  g.name = QString::fromUtf8(name);
  g.image = std::move(image);
  g.adminID = QStringLiteral("boss");
  g.requireAdminApprovalForLoans = approval;
  g.allowMemberStatementAccess = statements;
  g.allowDirectMemberWithdrawals = withdrawals;
  return g;
}

// It puts one form on a page in a real window and replaces what would leave the process:
// uploading, the file dialog and the save. Tests click and type through it, then read what reached
// the recorder.
class Harness {
 public:
  // The recorder and both replacements are set before the form is built, so it never sees the real
  // ones. The picker answers immediately with nextPick as it is at the time of the click, so a
  // test can set the file after construction. The page is pushed without a transition, so that its
  // widgets are in place for the first click.
  explicit Harness(const BusinessGroup& start) {
    g_recorder = &recorder;
    GroupSettingsForm::setUploader(&fakeUpload);
    GroupSettingsForm::setImagePicker([this](QWidget*, std::function<void(QString)> picked) { picked(nextPick); });
    window.resize(900, 1000);
    page = new QWidget;
    form = new GroupSettingsForm(container, start, &recordSave, page);
    form->resize(600, form->sizeHint().height());
    window.push(page, Route{.transition = Route::Transition::None});
    window.show();
    QCoreApplication::processEvents();
  }
  // The replacements are static and the picker holds a pointer to this object, so they must be
  // cleared before it goes. This body runs before the members are destroyed, so the form's own
  // destruction already happens without them.
  ~Harness() {
    GroupSettingsForm::setUploader({});
    GroupSettingsForm::setImagePicker({});
    g_recorder = nullptr;
  }

  template <class W = QWidget>
  W* find(const char* name) const {
    return testenv::find<W>(form, QString::fromLatin1(name));
  }
  ToggleSwitch* toggle(const char* name) const { return find<ToggleSwitch>(name); }
  QLineEdit* nameField() const { return find<QLineEdit>("groupNameField"); }
  // The label tells what it is showing in its "shows" property; the tests meet "hint", "file" and
  // "broken". This saves them from comparing pixels.
  QString preview() const { return find<QLabel>("groupImagePreview")->property("shows").toString(); }
  void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
  void rename(const QString& text) {
    nameField()->clear();
    QTest::keyClicks(nameField(), text);
  }
  [[nodiscard]] QString snack() {
    auto* host = SnackBarHost::of(&window);
    return host ? host->currentText() : QString();
  }
  // It waits for exactly this many saves, so it returns false, after the timeout, both when a save
  // is missing and when one too many was sent.
  [[nodiscard]] bool saved(int count) {
    return QTest::qWaitFor([&] { return recorder.saves.size() == count; });
  }

  state::ProviderContainer container;
  AppNavigator window;
  QWidget* page = nullptr;
  GroupSettingsForm* form = nullptr;
  Recorder recorder;
  QString nextPick;
};

// The picture is a real, readable PNG, which matters where the form must refuse to open it. It
// lives in the caller's temporary directory and disappears with it, so that directory has to
// outlive the form's use of the path.
QString writePng(const QTemporaryDir& dir, const char* name) {
  QImage image(24, 24, QImage::Format_ARGB32);
  image.fill(Qt::darkGreen);
  const QString path = dir.filePath(QString::fromLatin1(name));
  if (!image.save(path, "PNG")) qFatal("cannot write the test picture");
  return path;
}

}  // namespace

class GroupSettingsFormTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  // The mixed rows are the ones that catch exchanged flags: "both member permissions on" sets
  // approval apart from the other two, and "only withdrawals" sets withdrawals apart from
  // statements.
  void aRenameSendsTheFiveSettingsInOrderAndKeepsBothPermissions_data() {
    QTest::addColumn<bool>("approval");
    QTest::addColumn<bool>("statements");
    QTest::addColumn<bool>("withdrawals");
    QTest::newRow("all on") << true << true << true;
    QTest::newRow("both member permissions on") << false << true << true;
    QTest::newRow("only withdrawals") << false << false << true;
    QTest::newRow("all off") << false << false << false;
  }
  void aRenameSendsTheFiveSettingsInOrderAndKeepsBothPermissions() {
    QFETCH(bool, approval);
    QFETCH(bool, statements);
    QFETCH(bool, withdrawals);
    Harness h(group("g1", "Mama Njeri Shop", QStringLiteral("https://img.example/old.png"), approval, statements,
                    withdrawals));
    QCOMPARE(h.toggle("requireApprovalSwitch")->isChecked(), approval);
    QCOMPARE(h.toggle("allowStatementsSwitch")->isChecked(), statements);
    QCOMPARE(h.toggle("allowWithdrawalsSwitch")->isChecked(), withdrawals);
    QCOMPARE(h.nameField()->text(), QStringLiteral("Mama Njeri Shop"));

    // Only the outer spaces may go. The text typed here has to arrive as "Mama Njeri Duka", with
    // the spaces between the words intact.
    h.rename(QStringLiteral("  Mama Njeri Duka "));
    h.click("saveSettingsButton");
    QVERIFY(h.saved(1));
    const Saved& s = h.recorder.saves.first();
    QCOMPARE(s.groupId, QStringLiteral("g1"));
    const Json body = s.settings.toJson();
    QStringList keys;
    // The keys are collected as they come and compared as a list, so their order counts too.
    // Sorted by name, allowDirectMemberWithdrawals would be first instead of last.
    for (const auto& [key, value] : body.items()) keys << QString::fromStdString(key);
    QCOMPARE(keys, QStringList({"name", "image", "requireAdminApprovalForLoans", "allowMemberStatementAccess",
                                "allowDirectMemberWithdrawals"}));
    QVERIFY(body["name"] == "Mama Njeri Duka");
    // A stored web address goes back as it is, never uploaded.
    QVERIFY(body["image"] == "https://img.example/old.png");
    QVERIFY(body["requireAdminApprovalForLoans"] == approval);
    QVERIFY(body["allowMemberStatementAccess"] == statements);
    QVERIFY(body["allowDirectMemberWithdrawals"] == withdrawals);
    QVERIFY(h.recorder.uploads.isEmpty());
  }

  // The save button's icon is in the button's own ink, in both themes.
  // The picture box keeps its 140 pixels under the theme's sheet, whose buttons are lower.
  void thePictureBoxIs140High_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void thePictureBoxIs140High() {
    QFETCH(bool, dark);
    // The theme is applied before the form is built, so the box gets its height under that theme's
    // sheet from the start. The light theme is put back at the end because it is shared by the
    // tests that follow.
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness h(group("g1", "Shop"));
    auto* box = h.find<QPushButton>("groupImageBox");
    QTRY_VERIFY(box->isVisible());
    QTRY_COMPARE(box->height(), 140);
    QCOMPARE(h.find<QLabel>("groupImageHint")->isVisible(), true);
    AppTheme::apply(AppTheme::light());
  }

  void theSaveButtonsIconIsInTheButtonsInk_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // The icon is drawn at 20 by 20 pixels and its colours are counted against the theme's
  // onPrimary. Finding more than 10 matching pixels rules out an empty icon, which would otherwise
  // pass for having no wrong ones.
  void theSaveButtonsIconIsInTheButtonsInk() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Harness h(group("g1", "Shop"));
    auto* save = h.find<QPushButton>("saveSettingsButton");
    const QImage icon = save->icon().pixmap(QSize(20, 20)).toImage();
    const QColor ink = AppTheme::current().colors().onPrimary;
    int inked = 0;
    int other = 0;
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        const QColor c = icon.pixelColor(x, y);
        // The thin pixels at the edges of the strokes are left out, since smoothing can shift
        // their colour slightly. For the rest, rgb() disregards transparency, so an ink pixel with
        // alpha 220 still counts as ink.
        if (c.alpha() < 200) continue;
        (c.rgb() == ink.rgb() ? inked : other) += 1;
      }
    }
    QVERIFY(inked > 10);
    QCOMPARE(other, 0);
    AppTheme::apply(AppTheme::light());
  }

  // Turning a switch changes the form alone. The save that follows must carry the turned switch
  // and leave the one beside it off.
  void aTurnedSwitchIsSentOnlyWithTheSave() {
    Harness h(group("g1", "Shop"));
    QTest::mouseClick(h.toggle("allowStatementsSwitch"), Qt::LeftButton);
    QVERIFY(h.toggle("allowStatementsSwitch")->isChecked());
    QVERIFY(h.recorder.saves.isEmpty());
    h.click("saveSettingsButton");
    QVERIFY(h.saved(1));
    QVERIFY(h.recorder.saves.first().settings.allowMemberStatementAccess);
    QVERIFY(!h.recorder.saves.first().settings.allowDirectMemberWithdrawals);
  }

  void aBlankNameIsRefusedAndNothingIsSent_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << "";
    QTest::newRow("spaces") << "    ";
  }
  void aBlankNameIsRefusedAndNothingIsSent() {
    QFETCH(QString, name);
    Harness h(group("g1", "Shop"));
    h.rename(name);
    h.click("saveSettingsButton");
    // The snack bar is the sign that the click was handled. Only after it does an empty list of
    // saves mean a refusal, and not a save still on its way.
    QTRY_COMPARE(h.snack(), QStringLiteral("Group name is required"));
    QVERIFY(h.recorder.saves.isEmpty());
    QVERIFY(h.find<QPushButton>("saveSettingsButton")->isEnabled());
  }

  // Removing must send an empty picture in place of the old address; sending the old one again
  // would keep the picture. The form also goes back to its hint and hides the remove button, as
  // there is nothing left to remove.
  void removeSendsAnEmptyPicture() {
    Harness h(group("g1", "Shop", QStringLiteral("https://img.example/old.png")));
    QVERIFY(h.find("changeGroupImageButton")->isVisible());
    h.click("removeGroupImageButton");
    QCOMPARE(h.preview(), QStringLiteral("hint"));
    QVERIFY(h.find<QLabel>("groupImageHint")->isVisible());
    QVERIFY(!h.find("removeGroupImageButton")->isVisible());
    h.click("saveSettingsButton");
    QVERIFY(h.saved(1));
    QCOMPARE(h.recorder.saves.first().settings.image, QString());
  }

  void aStoredPictureThatIsNoWebAddressIsNeitherReadNorUploaded_data() {
    QTest::addColumn<bool>("existingFile");
    // The first row leaves this empty because its file does not exist yet: the test writes it into
    // its own temporary directory and fills in the path then.
    QTest::addColumn<QString>("stored");
    QTest::newRow("a file on this computer") << true << QString();
    QTest::newRow("a network path") << false << QStringLiteral("\\\\fileserver\\share\\shop.png");
    QTest::newRow("a bare name") << false << QStringLiteral("shop.png");
  }
  void aStoredPictureThatIsNoWebAddressIsNeitherReadNorUploaded() {
    QFETCH(bool, existingFile);
    QFETCH(QString, stored);
    QTemporaryDir dir;
    if (existingFile) stored = writePng(dir, "private.png");
    Harness h(group("g1", "Shop", stored));
    // Shown as a broken picture: the file was not opened, though it is a readable image.
    QCOMPARE(h.preview(), QStringLiteral("broken"));
    h.click("saveSettingsButton");
    QVERIFY(h.saved(1));
    QVERIFY(h.recorder.uploads.isEmpty());
    // The stored text goes back exactly as it came, so saving another setting does not wipe a
    // picture value the form cannot show.
    QCOMPARE(h.recorder.saves.first().settings.image, stored);
  }

  // Until the save, the form holds the local path; the upload then replaces it with the returned
  // address. That replacement is what makes the second save skip the upload, since a web address
  // is sent as it is.
  void aPickedFileIsUploadedOnceAndItsAddressKept() {
    QTemporaryDir dir;
    Harness h(group("g1", "Shop"));
    h.nextPick = writePng(dir, "new.png");
    QTest::mouseClick(h.find<QPushButton>("groupImageBox"), Qt::LeftButton);
    QCOMPARE(h.form->imageText(), h.nextPick);
    QCOMPARE(h.preview(), QStringLiteral("file"));
    h.click("saveSettingsButton");
    QVERIFY(h.saved(1));
    QCOMPARE(h.recorder.uploads, QStringList{h.nextPick + QStringLiteral(" g1")});
    QCOMPARE(h.recorder.saves.at(0).settings.image, QStringLiteral("https://img.example/g1.png"));
    QCOMPARE(h.form->imageText(), QStringLiteral("https://img.example/g1.png"));
    // A second save sends the address without uploading again.
    h.click("saveSettingsButton");
    QVERIFY(h.saved(2));
    QCOMPARE(h.recorder.uploads.size(), 1);
    QCOMPARE(h.recorder.saves.at(1).settings.image, QStringLiteral("https://img.example/g1.png"));
  }

  // A sentence meant for people is shown as the service wrote it, while an error with programmer's
  // terms in it is replaced by a fixed sentence.
  void aFailedUploadSavesNothingAndKeepsThePickedFile_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the service's sentence") << "The image is larger than 10 MB"
                                            << "The image is larger than 10 MB";
    QTest::newRow("a technical failure") << "NullPointerException at upload"
                                         << "Image upload failed. Please try again.";
  }
  void aFailedUploadSavesNothingAndKeepsThePickedFile() {
    QFETCH(QString, failure);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    Harness h(group("g1", "Shop"));
    h.recorder.uploadFailure = failure;
    h.nextPick = writePng(dir, "new.png");
    h.click("groupImageBox");
    h.click("saveSettingsButton");
    QTRY_COMPARE(h.snack(), shown);
    QCOMPARE(h.recorder.uploads.size(), 1);
    QVERIFY(h.recorder.saves.isEmpty());
    // The picked path stays in the form, and the button is ready again with its usual text, so the
    // user can simply press save once more without choosing the file again.
    QCOMPARE(h.form->imageText(), h.nextPick);
    QVERIFY(!h.form->saving());
    QCOMPARE(h.form->saveButton()->text(), QStringLiteral("Save Settings"));
    QVERIFY(h.form->saveButton()->isEnabled());
  }

  // The values to save must be taken when the button is pressed, not when the upload ends. The
  // second group has all three flags the other way round, on, off, on against off, on, off, so any
  // value leaking from it into the shop's save would show.
  void aSaveStartedForOneGroupWritesIntoThatGroupAfterASwitch() {
    QTemporaryDir dir;
    // The gates are declared before the harness so that they are destroyed after it, and a form
    // still waiting on one never outlasts it.
    Gate uploadGate;
    Gate saveGate;
    Harness h(group("shop", "Mama Njeri Shop", std::nullopt, false, true, false));
    h.recorder.uploadGate = &uploadGate;
    h.recorder.saveGate = &saveGate;
    h.nextPick = writePng(dir, "new.png");
    h.click("groupImageBox");
    h.rename(QStringLiteral("Mama Njeri Duka"));
    h.click("saveSettingsButton");
    // This wait makes sure the coroutine has reached the upload and is held there, so the switch
    // of group below really falls in the middle of a save.
    QTRY_COMPARE(h.recorder.uploads.size(), 1);
    auto* button = h.form->saveButton();
    QCOMPARE(button->text(), QStringLiteral("Saving..."));
    QVERIFY(!button->isEnabled());
    QVERIFY(h.find("saveSettingsSpinner")->isVisible());

    // The admin switches to another group while the picture uploads.
    h.form->setGroup(
        group("savings", "Umoja Savings Group", QStringLiteral("https://img.example/umoja.png"), true, false, true));
    QCOMPARE(h.nameField()->text(), QStringLiteral("Umoja Savings Group"));
    QVERIFY(h.toggle("requireApprovalSwitch")->isChecked());
    QVERIFY(!h.toggle("allowStatementsSwitch")->isChecked());
    QCOMPARE(h.form->imageText(), QStringLiteral("https://img.example/umoja.png"));

    uploadGate.open();
    QVERIFY(h.saved(1));
    const Saved& s = h.recorder.saves.first();
    QCOMPARE(s.groupId, QStringLiteral("shop"));
    QCOMPARE(s.settings.name, QStringLiteral("Mama Njeri Duka"));
    QCOMPARE(s.settings.image, QStringLiteral("https://img.example/shop.png"));
    QVERIFY(s.settings.allowMemberStatementAccess);
    QVERIFY(!s.settings.requireAdminApprovalForLoans);
    QVERIFY(h.recorder.uploads.first().endsWith(QStringLiteral(" shop")));
    // The other group's values are left as they are.
    QCOMPARE(h.form->imageText(), QStringLiteral("https://img.example/umoja.png"));
    // The button stays locked although the form now shows another group, because the first save is
    // still held at its gate. It is freed only when that save ends.
    QCOMPARE(button->text(), QStringLiteral("Saving..."));
    saveGate.open();
    QTRY_VERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Save Settings"));
    QVERIFY(!h.find("saveSettingsSpinner")->isVisible());
  }

  // A reload brings the same group id, and for the same id the form ignores all the incoming
  // values. That covers the edited name and switch, but also what was never touched: the approval
  // switch stays off and the picture stays empty, although the reload has both set.
  void aReloadOfTheSameGroupKeepsWhatIsBeingEdited() {
    Harness h(group("g1", "Shop"));
    h.rename(QStringLiteral("Half typed"));
    QTest::mouseClick(h.toggle("allowWithdrawalsSwitch"), Qt::LeftButton);
    h.form->setGroup(group("g1", "Shop (reloaded)", QStringLiteral("https://img.example/x.png"), true, true, false));
    QCOMPARE(h.nameField()->text(), QStringLiteral("Half typed"));
    QVERIFY(h.toggle("allowWithdrawalsSwitch")->isChecked());
    QVERIFY(!h.toggle("requireApprovalSwitch")->isChecked());
    QCOMPARE(h.form->imageText(), QString());
  }
};

VARNOK_TEST_MAIN(GroupSettingsFormTest)
#include "group_settings_form_test.moc"
