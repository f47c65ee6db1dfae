/*
 * Drives the group switcher button through its loading, retry and pill faces and through its
 * dialog, against scripted HTTP replies. The tests that need the application hand the group
 * listings to signIn, show the button alone with openSwitcher or inside the whole shell, wait for
 * a face, then click and compare. Replies have to be queued before the action that asks for them,
 * and network results are polled with qWaitFor because they arrive through the event loop. Widgets
 * are looked up by object name, so those names are part of what is tested.
 */
#include "core/utils/async.h"
#include "shell_harness.h"

#include "core/utils/motion.h"
#include "core/services/network_image_loader.h"
#include "core/utils/modal_overlay.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTextDocument>
#include <QToolButton>

using namespace shelltest;

namespace {

// The switcher on its own in the window.
GroupSwitcherFab* openSwitcher(Harness& h) {
  auto* page = new QWidget;
  auto* fab = new GroupSwitcherFab(*h.container, GroupSwitcherFab::Placement::TabBar, page);
  fab->move(20, 20);
  async::start(h.window->push(page), QStringLiteral("Showing the page"));
  h.window->show();
  // One turn of the event loop delivers the pending show and layout events. It does not wait for
  // the groups, so callers wait for the face they need.
  QCoreApplication::processEvents();
  return fab;
}

// The query has to match exactly, so an empty one counts only the plain listing and leaves out
// those sent with canonical=true.
int listings(const Harness& h, const QByteArray& query) {
  int n = 0;
  for (const auto& r : h.fake.requests()) {
    if (r.method == "GET" && r.path == "/groups" && r.query == query) ++n;
  }
  return n;
}

// Ids come in the order findChildren meets the rows, which lets a test check the order on screen
// as well as the contents. With no dialog open the list is empty.
QStringList rowIds(const Harness& h) {
  QStringList ids;
  for (auto* row : h.window->findChildren<QWidget*>(QStringLiteral("groupRow"))) ids << row->property("groupId").toString();
  return ids;
}

// Gives null when no row has the id. Callers use the result directly, so the dialog must be open
// first.
QWidget* row(const Harness& h, const QString& id) {
  for (auto* r : h.window->findChildren<QWidget*>(QStringLiteral("groupRow"))) {
    if (r->property("groupId").toString() == id) return r;
  }
  return nullptr;
}

// A shop the user runs, a savings group where the user sells, and a direct chat.
Json threeGroups() {
  // The signed-in user is u1: admin of the first group, a member with the code Sale in the other
  // two. After loading, shop is the active group, and several tests start from that.
  return Json::array({group("shop", "Mama Njeri Shop", "u1", Json::array(), 30),
                      group("savings", "Umoja Savings", "boss", Json::array({member("u1", "Sale")}), 20),
                      group("chat", "Jane & Amina", "boss", Json::array({member("u1", "Sale")}), 10, false)});
}

}  // namespace

class GroupSwitcherTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void whileTheGroupsLoadItShowsASpinnerThatIgnoresClicks() {
    Harness h({.realGroups = true});
    // Only one reply is queued and it is held back, so the loading face stays for as long as the
    // test needs it.
    h.signIn("Jane", {listing(Json::array()).held()});
    auto* fab = openSwitcher(h);
    // The request must have arrived before the count below is taken, or its own late arrival would
    // look like the effect of a click.
    QVERIFY(QTest::qWaitFor([&] { return h.fake.heldCount() == 1; }));
    QCOMPARE(fab->face(), GroupSwitcherFab::Face::Loading);
    auto* spinner = fab->findChild<QWidget*>(QStringLiteral("groupLoadingSpinner"));
    QVERIFY(spinner->isVisible());
    QCOMPARE(spinner->toolTip(), QStringLiteral("Loading business groups"));
    const int before = h.fake.requests().size();
    click(spinner);
    click(fab);
    // Gives a request or dialog started by the clicks the chance to appear before the checks that
    // there is none.
    QCoreApplication::processEvents();
    QCOMPARE(h.fake.requests().size(), before);
    QVERIFY(!h.find(QStringLiteral("groupSwitcherSheet")));
    h.fake.release();
  }

  void afterAFailedLoadOneClickRetriesBothListingsOnce() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {FakeHttpService::json(500, Json::object()), FakeHttpService::json(500, Json::object())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Retry; }));
    auto* retry = fab->findChild<QToolButton*>(QStringLiteral("groupRetryButton"));
    QCOMPARE(retry->toolTip(), QStringLiteral("Group unavailable — click to retry"));
    // One request of each kind so far: the failure alone repeats nothing. The counts of two at the
    // end therefore come from the single click.
    QCOMPARE(listings(h, "canonical=true"), 1);
    QCOMPARE(listings(h, ""), 1);

    h.fake.enqueue(listing(threeGroups()));
    h.fake.enqueue(listing(Json::array()));
    click(retry);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    QCOMPARE(fab->groupName(), QStringLiteral("Mama Njeri Shop"));
    QCOMPARE(listings(h, "canonical=true"), 2);
    QCOMPARE(listings(h, ""), 2);
  }

  void thePillNamesTheUsersRole_data() {
    QTest::addColumn<QByteArray>("admin");
    QTest::addColumn<QByteArray>("role");  // empty: not a member
    QTest::addColumn<QString>("label");
    QTest::newRow("the admin") << QByteArray("u1") << QByteArray() << "Owner (Admin)";
    // Being admin outranks the member code: u1 with Cashier is still the owner, while the same
    // code under another admin gives only Member.
    QTest::newRow("the admin with an unknown member code") << QByteArray("u1") << QByteArray("Cashier")
                                                           << "Owner (Admin)";
    QTest::newRow("a member selling") << QByteArray("boss") << QByteArray("Sale") << "Sales";
    QTest::newRow("a member keeping stock") << QByteArray("boss") << QByteArray("Stock") << "Stock";
    QTest::newRow("an OWNER member who is not the admin") << QByteArray("boss") << QByteArray("OWNER")
                                                          << "Owner (Admin)";
    QTest::newRow("an unknown code") << QByteArray("boss") << QByteArray("Cashier") << "Member";
    QTest::newRow("not listed as a member") << QByteArray("boss") << QByteArray() << "Member";
  }
  void thePillNamesTheUsersRole() {
    QFETCH(QByteArray, admin);
    QFETCH(QByteArray, role);
    QFETCH(QString, label);
    Harness h({.realGroups = true});
    Json members = Json::array();
    // An empty role leaves the member list empty, which is how the rows for someone not listed are
    // built.
    if (!role.isEmpty()) members.push_back(member("u1", role.constData()));
    h.signIn("Jane", {listing(Json::array({group("g", "Duka", admin.constData(), members)})), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    QCOMPARE(fab->roleLabel(), label);
  }

  void aGroupNameThatLooksLikeMarkupIsShownAsItIs() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {listing(Json::array({group("g", "<b>Duka</b> <img src=x>", "u1")})), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    auto* pill = fab->findChild<QWidget*>(QStringLiteral("groupPill"));
    // The tooltip is read back as rich text. Had the name gone in unescaped, the parser would
    // consume the tags and the plain text would no longer equal the name.
    QTextDocument tip;
    tip.setHtml(pill->toolTip());
    QCOMPARE(tip.toPlainText(), QStringLiteral("<b>Duka</b> <img src=x>"));
    click(pill);
    auto* name = row(h, QStringLiteral("g"))->findChild<QLabel*>(QStringLiteral("groupRowName"));
    // The format needs its own check: a label left on automatic detection would render the tags,
    // yet text() would still return the raw string.
    QCOMPARE(name->textFormat(), Qt::PlainText);
    QCOMPARE(name->text(), QStringLiteral("<b>Duka</b> <img src=x>"));
  }

  void theDialogListsTheOfferedGroupsWithTheActiveOneChecked() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {listing(threeGroups()), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    // A direct chat made active elsewhere is offered first, although it is not a business group.
    const auto chat = std::find_if(h.groups().state().groups.cbegin(), h.groups().state().groups.cend(),
                                   [](const BusinessGroup& g) { return g.id == QLatin1String("chat"); });
    QVERIFY(chat != h.groups().state().groups.cend());
    h.groups().selectGroup(*chat);
    // Compared with no event loop turn in between, so the button has to follow the selection
    // synchronously.
    QCOMPARE(fab->groupName(), QStringLiteral("Jane & Amina"));

    click(fab->findChild<QWidget*>(QStringLiteral("groupPill")));
    QVERIFY(h.find(QStringLiteral("groupSwitcherSheet")));
    QCOMPARE(h.find<QLabel>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Switch Business Group"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("sheetSubtitle"))->text(),
             QStringLiteral("Tap a group to switch — your menu updates instantly"));
    // The active group leads and the others keep their listing order: chat moves from last to
    // first, ahead of shop and savings.
    QCOMPARE(rowIds(h), (QStringList{"chat", "shop", "savings"}));
    QWidget* active = row(h, QStringLiteral("chat"));
    QVERIFY(active->property("active").toBool());
    QVERIFY(active->findChild<QWidget*>(QStringLiteral("groupAvatar"))->property("checked").toBool());
    QVERIFY(!active->findChild<QWidget*>(QStringLiteral("groupRowChevron")));
    QCOMPARE(row(h, QStringLiteral("shop"))->findChild<QLabel*>(QStringLiteral("groupRowRole"))->text(),
             QStringLiteral("Owner (Admin)"));
    QVERIFY(row(h, QStringLiteral("savings"))->findChild<QWidget*>(QStringLiteral("groupRowChevron")));

    // The active row does nothing; another switches at once and closes the dialog.
    click(active);
    QVERIFY(h.find(QStringLiteral("groupSwitcherSheet")));
    click(row(h, QStringLiteral("savings")));
    QCOMPARE(h.groups().state().activeGroup->id, QStringLiteral("savings"));
    QCOMPARE(fab->roleLabel(), QStringLiteral("Sales"));
    // The switch itself was checked straight after the click, but the dialog may take some event
    // loop turns to go, so its closing is waited for.
    QVERIFY(QTest::qWaitFor([&] { return !h.find(QStringLiteral("groupSwitcherSheet")); }));
  }

  // The face is drawn once and copied; what it shows must still follow the group and the
  // pointer.
  void thePillsFaceFollowsTheGroupAndTheHover() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {listing(threeGroups()), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    auto* pill = fab->findChild<QWidget*>(QStringLiteral("groupPill"));
    const QImage shop = pill->grab().toImage();
    // Two grabs of an unchanged pill must be identical, otherwise the inequalities below would
    // prove nothing.
    QCOMPARE(pill->grab().toImage(), shop);

    // As the application marks a widget when the pointer enters and leaves it.
    pill->setAttribute(Qt::WA_UnderMouse, true);
    // Setting the attribute sends no enter event, so the hover look has to be chosen while
    // painting and not from a copy made earlier.
    QVERIFY(pill->grab().toImage() != shop);
    pill->setAttribute(Qt::WA_UnderMouse, false);
    QCOMPARE(pill->grab().toImage(), shop);

    const auto savings = std::find_if(h.groups().state().groups.cbegin(), h.groups().state().groups.cend(),
                                      [](const BusinessGroup& g) { return g.id == QLatin1String("savings"); });
    QVERIFY(savings != h.groups().state().groups.cend());
    h.groups().selectGroup(*savings);
    QCOMPARE(fab->groupName(), QStringLiteral("Umoja Savings"));
    QCoreApplication::processEvents();
    QVERIFY(pill->grab().toImage() != shop);
  }

  void aClickOutsideTheDialogChangesNothing() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {listing(threeGroups()), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return fab->face() == GroupSwitcherFab::Face::Pill; }));
    click(fab->findChild<QWidget*>(QStringLiteral("groupPill")));
    QVERIFY(h.find(QStringLiteral("groupSwitcherSheet")));
    // The point is relative to the overlay, close to its top left corner and so clear of the
    // dialog.
    QTest::mouseClick(ModalOverlay::topmost(h.window.get()), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(QTest::qWaitFor([&] { return !h.find(QStringLiteral("groupSwitcherSheet")); }));
    QCOMPARE(h.groups().state().activeGroup->id, QStringLiteral("shop"));
  }

  void switchingToAGroupWithFewerRightsKeepsTheTabPosition() {
    Harness h({.realGroups = true});
    h.signIn("Jane", {listing(threeGroups()), listing(Json::array())});
    h.openShell();
    // As admin of shop the user sees all 11 entries; this is the starting point for the loss of
    // rights below.
    QVERIFY(QTest::qWaitFor([&] { return h.shell->visibleEntries().size() == 11; }));
    click(h.find(QStringLiteral("railDestination_3")));
    click(h.find(QStringLiteral("railDestination_5")));
    // Tabs are named by entry number, not position. The open tabs are now 0, 3 and 5, so the tab
    // of entry 3 sits at position 1.
    click(h.find(QStringLiteral("tab_3")));
    QCOMPARE(h.shell->activeTabPosition(), 1);

    click(h.find(QStringLiteral("tabBarGroupSwitcher"))->findChild<QWidget*>(QStringLiteral("groupPill")));
    click(row(h, QStringLiteral("savings")));
    // Selling rights: Products goes, its position passes to Customers.
    QCOMPARE(h.shell->visibleEntries(), (QList<int>{0, 1, 2, 5, 7, 8, 9, 10}));
    // Entry 3 is no longer visible, so tabs 0, 3, 5 shrink to 0, 5. Position 1 stays active and
    // now holds entry 5.
    QCOMPARE(h.shell->openTabs(), (QList<int>{0, 5}));
    QCOMPARE(h.shell->activeTabPosition(), 1);
    QCOMPARE(h.shell->activeNavIndex(), 5);
  }

  void aGroupAvatarShowsTheFirstLetter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("letter");
    QTest::newRow("an empty name") << "" << "G";
    QTest::newRow("lower case") << "mama Njeri" << "M";
    QTest::newRow("an accented letter") << "élan" << "É";
    // This letter takes two UTF-16 units in a QString, so taking just the first QChar would yield
    // half a character.
    QTest::newRow("a letter outside the basic plane") << QStringLiteral("\U0001D4D0bc") << QStringLiteral("\U0001D4D0");
  }
  void aGroupAvatarShowsTheFirstLetter() {
    QFETCH(QString, name);
    QFETCH(QString, letter);
    BusinessGroup g;
    g.name = name;
    QCOMPARE(GroupSwitcherFab::avatarLetterFor(g), letter);
  }

  void aGroupPictureCoversTheAvatarOnceItLoads_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("shown");
    QTest::newRow("a picture") << 200 << true;
    QTest::newRow("a picture that fails: the letter stays") << 404 << false;
  }
  void aGroupPictureCoversTheAvatarOnceItLoads() {
    QFETCH(int, status);
    QFETCH(bool, shown);
    // Pictures have a server of their own, so their requests cannot use up the replies queued for
    // the listings. Declared before the harness, it is also destroyed after it.
    FakeHttpService pictures;
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    // The status in the address, g200.png or g404.png, keeps the rows apart in the image loader,
    // which is shared by the whole process.
    const QString address = pictures.baseUrl() + QStringLiteral("/g%1.png").arg(status);
    // Both rows send the same valid PNG, so only the status decides the outcome. Holding the reply
    // allows the check that nothing is shown before it arrives.
    pictures.enqueue(FakeHttpService::text(status, png).withHeader("Content-Type", "image/png").held());

    Harness h({.realGroups = true});
    Json g = group("shop", "Duka", "u1");
    g["image"] = address.toStdString();
    h.signIn("Jane", {listing(Json::array({g})), listing(Json::array())});
    auto* fab = openSwitcher(h);
    QVERIFY(QTest::qWaitFor([&] { return pictures.heldCount() == 1; }));
    QVERIFY(!fab->showsGroupPicture());
    pictures.release();
    // The pending count falls to zero after success and failure alike, so one wait serves both
    // rows.
    QVERIFY(QTest::qWaitFor([] { return NetworkImageLoader::instance().pendingCount() == 0; }));
    QCoreApplication::processEvents();
    QCOMPARE(fab->showsGroupPicture(), shown);
    // The pill draws its face once and copies it: the picture that came is on it.
    auto* pill = fab->findChild<QWidget*>(QStringLiteral("groupPill"));
    const QImage face = pill->grab().toImage();
    // Works both ways: the sampled avatar pixel must be red after a 200 and must not be red after
    // a 404.
    QCOMPARE(face.pixelColor(27, face.height() / 2) == QColor(Qt::red), shown);
    click(pill);
    // The dialog's avatar takes the picture from memory, or tries again after a failure.
    pictures.enqueue(FakeHttpService::text(404, {}));
    QCOMPARE(row(h, QStringLiteral("shop"))->findChild<QWidget*>(QStringLiteral("groupAvatar"))->property("hasPhoto").toBool(),
             shown);
    // Lets a second attempt finish before the picture server goes out of scope, since the loader
    // outlives this test.
    QVERIFY(QTest::qWaitFor([] { return NetworkImageLoader::instance().pendingCount() == 0; }));
  }

  void thePillPulsesThreeTimesOnlyWithMotion() {
    for (bool motion : {false, true}) {
      // Set before the harness and the button exist and, being declared first, undone only after
      // they are destroyed at the end of each pass.
      Motion::ScopedMotion policy(motion);
      Harness h({.realGroups = true});
      h.signIn("Jane", {listing(threeGroups()), listing(Json::array())});
      auto* page = new QWidget;
      auto* fab = new GroupSwitcherFab(*h.container, GroupSwitcherFab::Placement::Floating, page);
      // Shortened before the page is shown, so the pulses never start with the normal timing.
      fab->setPulseTiming({std::chrono::milliseconds(1), std::chrono::milliseconds(5)});
      async::start(h.window->push(page), QStringLiteral("Showing the page"));
      h.window->show();
      if (motion) {
        QVERIFY(QTest::qWaitFor([&] { return fab->pulsesDone() == 3; }));
      } else {
        QTest::qWait(50);  // ten pulse periods: with motion reduced none may play
        QCOMPARE(fab->pulsesDone(), 0);
      }
      // Read as soon as the third pulse is counted, so the button must be back at full size by
      // then; without motion it never left it.
      QCOMPARE(fab->scale(), 1.0);
    }
  }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included below it;
// without that its meta-object code would be missing at link time.
VARNOK_TEST_MAIN(GroupSwitcherTest)
#include "group_switcher_test.moc"
