// The group management page against the real varnok-service, as the shop's admin and as
// a plain member: what each sees, adding and removing members, the role drop-down, the
// settings save, and the service's refusals shown in the page's banner.
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"
#include "features/groups/presentation/widgets/group_settings_form.h"
#include "group_management_harness.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/row_actions.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/test_main.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace groupstest;

namespace {

// The shop's starting member count as the badge beside the list prints it: the bare number, where
// groupMemberCount spells out "8 members". The literal 8 in the tests below is the same count, so
// a change to the demo shop's membership means changing both.
const QString kShopMembers = QStringLiteral("8");

QString labelText(QWidget* in, const char* name) {
  auto* label = in ? in->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

// isVisibleTo asks whether the widget would show if its window did, so the answer depends on the
// page's own hiding and not on the state of the window. A null widget counts as not shown:
// !shown(...) therefore passes both for a hidden control and for one that was never built.
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }

}  // namespace

// The tests act through a GroupPage and then ask the service itself, through m_client with the
// admin's token, whether the change really arrived. They share one running service, so a test that
// changes the shop's members, roles or name puts them back before it ends; otherwise the next test
// would not find 8 members or the name it expects. The last test is the exception: it feeds a
// GroupMembersList by hand and needs no service.
class GroupManagementScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The order matters: the client is built on the running service, and adminToken() goes through
  // the client, so the shop's id can only be looked up last. If a check fails here, Qt Test runs
  // none of the test functions, which spares them from dereferencing a null client.
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_client = std::make_unique<ServiceClient>(*m_service);
    m_shop = m_client->shopId(adminToken());
  }

  void theAdminSeesTheGroupAndEveryMembersControls() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QCOMPARE(p.find<QLabel>("groupAppBarTitle")->text(), ServiceFixture::businessGroupName());
    QCOMPARE(p.find<QLabel>("groupName")->text(), ServiceFixture::businessGroupName());
    QCOMPARE(p.find<QLabel>("groupMemberCount")->text(), QStringLiteral("8 members"));
    QCOMPARE(p.find<QLabel>("groupKindBadge")->text(), QStringLiteral("BUSINESS"));
    QCOMPARE(p.find<QLabel>("membersCount")->text(), kShopMembers);
    QVERIFY(shown(p.find("addMemberButton")));
    QVERIFY(!shown(p.find("groupErrorBanner")));
    QVERIFY(!shown(p.find("groupBusySpinner")));
    QCOMPARE(p.members()->count(), 8);

    // The owner's own card: the badge, no drop-down, no remove.
    const QString owner = p.group().adminID;
    // Ownership comes from the group's adminID and not from a role name, which is why this card
    // says "Owner" while a member whose role is "OWNER" gets different treatment further down.
    QCOMPARE(p.shows(owner, GroupMembersModel::BadgeRole).toString(), QStringLiteral("Owner"));
    QVERIFY(!p.parts(owner).badge.isEmpty());
    QVERIFY(p.parts(owner).role.isEmpty());
    QVERIFY(p.parts(owner).remove.isEmpty());
    QCOMPARE(p.shows(owner, GroupMembersModel::SubtitleRole).toString(), ServiceFixture::demoEmail());

    // Everyone else: the six roles, on the member's own.
    const QString sale = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Sale")));
    QVERIFY(!p.parts(sale).role.isEmpty());
    QVERIFY(!p.parts(sale).remove.isEmpty());
    QVERIFY(p.parts(sale).badge.isEmpty());
    // The choices are compared as labels and in order. The model stores the service's code
    // instead, so the member listed under "Sales" here carries "Sale" in RoleCodeRole.
    QCOMPARE(membersprobe::roleChoices(p.members(), sale),
             QStringList({"Sales", "Stock", "Expenses", "Products Manager", "Edit Group", "No Role"}));
    QCOMPARE(p.shows(sale, GroupMembersModel::RoleCodeRole).toString(), QStringLiteral("Sale"));
    // "OWNER" held by someone who is not the admin is outside the six: "No Role".
    const QString ownerRole = p.idOf(ServiceFixture::memberEmail(QStringLiteral("OWNER")));
    QCOMPARE(membersprobe::roleShown(p.members(), ownerRole), QStringLiteral("No Role"));

    QVERIFY(p.screen->settingsForm());
    QVERIFY(shown(p.find("groupSettingsSection")));
  }

  // For a plain member the settings form does not exist at all, so settingsForm() is null, and
  // every card carries a badge in place of its controls.
  void aPlainMemberSeesBadgesOnly() {
    GroupPage p(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")));
    QVERIFY(!shown(p.find("addMemberButton")));
    QVERIFY(!p.screen->settingsForm());
    QVERIFY(!shown(p.find("groupSettingsSection")));
    // Each key is the role's code and also picks the demo member holding it; the value is the
    // badge expected. "OWNER" reads "Owner (Admin)" here, though the admin's drop-down shows the
    // same member as "No Role", and the group's real admin reads plain "Owner".
    const QHash<QString, QString> badges{{QStringLiteral("OWNER"), QStringLiteral("Owner (Admin)")},
                                         {QStringLiteral("Sale"), QStringLiteral("Sales")},
                                         {QStringLiteral("Products Manager"), QStringLiteral("Products Manager")},
                                         {QStringLiteral("No Role"), QStringLiteral("No Role")}};
    for (auto it = badges.begin(); it != badges.end(); ++it) {
      const QString id = p.idOf(ServiceFixture::memberEmail(it.key()));
      QCOMPARE(p.shows(id, GroupMembersModel::BadgeRole).toString(), it.value());
      QVERIFY(!p.parts(id).badge.isEmpty());
      QVERIFY(p.parts(id).role.isEmpty());
      QVERIFY(p.parts(id).remove.isEmpty());
    }
    QCOMPARE(p.shows(p.group().adminID, GroupMembersModel::BadgeRole).toString(), QStringLiteral("Owner"));
  }

  // The page's own methods are started directly, because the controls that would call them are not
  // there for this user. Each refusal must reach the banner, and the final reads as admin show
  // that none of the three attempts changed the shop.
  void theServiceRefusesAPlainMemberAndThePageSaysWhy() {
    GroupPage p(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")));
    // Were the buttons there, the service would still say no.
    async::start(p.screen->addMember(), QStringLiteral("add"));
    auto* field = p.dialog<QLineEdit>(QStringLiteral("memberEmailField"));
    QVERIFY(field);
    QTest::keyClicks(field, ServiceFixture::savingsAdminEmail());
    // Return in the address field confirms the dialog just as its Add button does, so this test
    // covers the keyboard way and the next one the mouse.
    QTest::keyClick(field, Qt::Key_Return);
    // errorMessage() is empty until the answer comes, so value_or turns "nothing yet" into an
    // empty string that can be compared again and again while waiting.
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()),
                 QStringLiteral("Only the group's admin can add members"));
    QCOMPARE(p.find<QLabel>("groupErrorText")->text(), QStringLiteral("Only the group's admin can add members"));

    const QString stock = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    async::start(p.screen->removeMember(stock, QStringLiteral("Mary Akinyi")), QStringLiteral("remove"));
    QVERIFY(GroupPage::press(p.dialog<AlertDialog>(), QStringLiteral("Remove")));
    // A refused removal or save shows one general sentence, where the refused add named the
    // reason. The different text also proves that the banner moved on from the previous failure
    // and is not still showing it.
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to remove member"));

    async::start(p.screen->saveSettings(m_shop, GroupSettings{QStringLiteral("Taken"), QString(), true, true, true}),
                 QStringLiteral("save"));
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to save settings"));
    // The banner can appear before the save has wound up, so the test waits for the page to be
    // idle before it reads the shop's name and count.
    QTRY_VERIFY(!p.screen->busy());
    QCOMPARE(shopName(), ServiceFixture::businessGroupName());
    QCOMPARE(memberCount(), 8);
  }

  // An empty banner marks the row that must succeed. Its address has spaces around it, so it
  // passes only if the input is trimmed, and it expects 8 + 1 = 9 members; the refused rows expect
  // the count to stay at 8.
  void addingAMemberByEmail_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<int>("members");
    QTest::newRow("a user of the service") << "  chair@varnok.test "
                                           << "" << 9;
    QTest::newRow("no such user") << "nobody@varnok.test"
                                  << "No user found with this email" << 8;
    QTest::newRow("already a member") << ServiceFixture::memberEmail(QStringLiteral("Stock"))
                                      << "This user is already a member of the group" << 8;
  }
  void addingAMemberByEmail() {
    QFETCH(QString, typed);
    QFETCH(QString, banner);
    QFETCH(int, members);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QTest::mouseClick(p.find<QPushButton>("addMemberButton"), Qt::LeftButton);
    auto* field = p.dialog<QLineEdit>(QStringLiteral("memberEmailField"));
    QVERIFY(field);
    // The dialog has to give its field the focus by itself. Nothing in the test clicks the field
    // first, so a user can start typing as soon as the dialog is open.
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, typed);
    QVERIFY(GroupPage::press(field->parentWidget(), QStringLiteral("Add")));
    if (banner.isEmpty()) {
      QTRY_COMPARE(p.snack(), QStringLiteral("Member added successfully"));
      // The snack bar comes after the reload: the new member is already listed.
      QCOMPARE(p.members()->count(), members);
      QCOMPARE(p.find<QLabel>("groupMemberCount")->text(), QStringLiteral("9 members"));
      const QString added = p.idOf(QStringLiteral("chair@varnok.test"));
      // A member added by email starts with "No Role". The tests that take a member out and add
      // them again rely on this when they decide whether a role must be restored as well.
      QCOMPARE(membersprobe::roleShown(p.members(), added), QStringLiteral("No Role"));
      QVERIFY(!p.screen->errorMessage());
      // The new member is taken out directly on the service, not through the page, so that the
      // shop is back at 8 for the rows and tests that follow.
      QCOMPARE(m_client->send("DELETE", "/groups/" + m_shop + "/members/" + added, nullptr, adminToken()).status, 200);
    } else {
      QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), banner);
      QVERIFY(shown(p.find("groupErrorBanner")));
      QVERIFY(p.snack().isEmpty());
      // In the refused rows the count comes from the service, since an unchanged list on the page
      // would not prove that nothing was stored.
      QCOMPARE(memberCount(), members);
    }
    // The snack bar or banner may show before the page stops being busy, so idleness is waited
    // for; the spinner is then checked at once, because it must go with the busy state.
    QTRY_VERIFY(!p.screen->busy());
    QVERIFY(!shown(p.find("groupBusySpinner")));
  }

  void anAddThatIsNotConfirmedSendsNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("a click beside the dialog") << "outside";
    QTest::newRow("only spaces") << "spaces";
  }
  // Two of the rows type an address that the add test above gets accepted, so a request sent by
  // mistake would raise the count to 9. The third presses Add with nothing but spaces, which has
  // to close the dialog like a cancel.
  void anAddThatIsNotConfirmedSendsNothing() {
    QFETCH(QString, how);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QTest::mouseClick(p.find<QPushButton>("addMemberButton"), Qt::LeftButton);
    auto* field = p.dialog<QLineEdit>(QStringLiteral("memberEmailField"));
    QVERIFY(field);
    // A QPointer turns null when its widget is destroyed, so the wait below ends only once the
    // dialog is really deleted, not when it is merely hidden.
    QPointer<QWidget> dialog = field->parentWidget();
    if (how == QLatin1String("cancel")) {
      QTest::keyClicks(field, QStringLiteral("chair@varnok.test"));
      QVERIFY(GroupPage::press(dialog, QStringLiteral("Cancel")));
    } else if (how == QLatin1String("outside")) {
      QTest::keyClicks(field, QStringLiteral("chair@varnok.test"));
      // The point is taken in the topmost overlay's own coordinates, near its top left corner and
      // so beside the dialog, which makes this a click on the backdrop.
      QTest::mouseClick(ModalOverlay::topmost(p.screen), Qt::LeftButton, {}, QPoint(4, 4));
    } else {
      QTest::keyClicks(field, QStringLiteral("    "));
      QVERIFY(GroupPage::press(dialog, QStringLiteral("Add")));
    }
    QTRY_VERIFY(!dialog);
    QVERIFY(!p.screen->busy());
    QVERIFY(!p.screen->errorMessage());
    QCOMPARE(memberCount(), 8);
  }

  void removingAMemberAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancel") << "Cancel";
    QTest::newRow("remove") << "Remove";
  }
  // The service must not hear of a removal until the question is answered. "Cancel" has to leave
  // the list and the service as they were, and only "Remove" may bring the count from 8 to 7.
  void removingAMemberAsksFirst() {
    QFETCH(QString, answer);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Expenses"));
    const QString id = p.idOf(email);
    membersprobe::clickRemove(p.members(), id);
    auto* alert = p.dialog<AlertDialog>();
    QVERIFY(alert);
    QCOMPARE(labelText(alert, "alertTitle"), QStringLiteral("Remove Member"));
    QCOMPARE(labelText(alert, "alertMessage"), QStringLiteral("Remove John Kamau from \"Mama Njeri Shop\"?"));
    QVERIFY(GroupPage::press(alert, answer));
    if (answer == QLatin1String("Cancel")) {
      QVERIFY(testenv::waitForGone<AlertDialog>(&p.window));
      QCOMPARE(memberCount(), 8);
      QVERIFY(p.listed(id));
      return;
    }
    QTRY_COMPARE(p.snack(), QStringLiteral("John Kamau removed"));
    // No waiting is needed after the snack bar: by the time it shows, the page has already dropped
    // the card.
    QVERIFY(!p.listed(id));
    QCOMPARE(p.members()->count(), 7);
    QCOMPARE(memberCount(), 7);
    // Back as it was.
    QCOMPARE(
        m_client->send("POST", "/groups/" + m_shop + "/members", Json{{"email", email.toStdString()}}, adminToken())
            .status,
        201);
    // Adding the member again gives them "No Role", so the old role needs this second request. It
    // must follow the POST, since the role can only be set on someone who is in the group, and it
    // can reuse id because the same user keeps it.
    QCOMPARE(
        m_client
            ->send("PUT", "/groups/" + m_shop + "/members/" + id + "/role", Json{{"role", "Expenses"}}, adminToken())
            .status,
        200);
  }

  // A card is a row of the view, not a set of widgets, so the focus stays on the view and
  // RowActions tracks which of the row's buttons is current: -1 for none, 0 for the drop-down, 1
  // for remove.
  void theKeyboardReachesACardsDropDownAndRemoveButton() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    GroupMembersList* list = p.members();
    QListView* view = list->view();
    RowActions* actions = RowActions::of(view);
    QVERIFY(actions);
    // The owner's card has no buttons to move onto.
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(list->model()->index(list->rowOf(p.group().adminID)));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(actions->focusedAction(view->currentIndex()), -1);

    const QString stock = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    view->setCurrentIndex(list->model()->index(list->rowOf(stock)));
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(actions->focusedAction(view->currentIndex()), 0);
    QTest::keyClick(view, Qt::Key_Return);
    // roleList() can be null while no list has been opened, so the pointer is tested on each poll
    // before its visibility.
    QTRY_VERIFY(list->roleList() && list->roleList()->isVisible());
    // Closed, the list gives the focus back to the card, as a dialog opened from a row does.
    list->roleList()->close();
    QTRY_VERIFY(view->hasFocus());
    // Closing the list leaves no button current, so the count starts over: the first Right goes to
    // the drop-down at 0, the second to remove at 1. One key press would open the roles again
    // instead of the question.
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(actions->focusedAction(view->currentIndex()), 1);
    QTest::keyClick(view, Qt::Key_Space);
    auto* alert = p.dialog<AlertDialog>();
    QVERIFY(alert);
    QCOMPARE(labelText(alert, "alertMessage"), QStringLiteral("Remove Mary Akinyi from \"Mama Njeri Shop\"?"));
    QVERIFY(GroupPage::press(alert, QStringLiteral("Cancel")));
    QVERIFY(testenv::waitForGone<AlertDialog>(&p.window));
    QCOMPARE(memberCount(), 8);
  }

  // A chosen role shows at once, is then sent, and is taken back if the service refuses. The
  // checks follow that order, first for a change that is accepted and then for one that is not.
  void theRoleDropDownFollowsWhatTheServiceAccepted() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    const QString stock = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    QCOMPARE(p.shows(stock, GroupMembersModel::RoleCodeRole).toString(), QStringLiteral("Stock"));
    QVERIFY(membersprobe::chooseRole(p.members(), stock, QStringLiteral("Expenses")));
    // This is compared without waiting on purpose: the card must show the choice before the
    // service has answered. The later comparison makes sure that the answer does not undo it.
    QCOMPARE(p.shows(stock, GroupMembersModel::RoleCodeRole).toString(), QStringLiteral("Expenses"));
    QTRY_COMPARE(roleOnService(stock), QStringLiteral("Expenses"));
    QTRY_COMPARE(p.shows(stock, GroupMembersModel::RoleCodeRole).toString(), QStringLiteral("Expenses"));
    QVERIFY(!p.screen->busy());  // role changes leave the spinner alone

    // A change the service refuses (the member has left meanwhile) puts it back.
    const QString norole = p.idOf(ServiceFixture::memberEmail(QStringLiteral("No Role")));
    // The member leaves behind the page's back, so the page still lists them and still offers the
    // drop-down, while the role change that follows names someone the service no longer has in the
    // group.
    QCOMPARE(m_client->send("DELETE", "/groups/" + m_shop + "/members/" + norole, nullptr, adminToken()).status, 200);
    QVERIFY(membersprobe::chooseRole(p.members(), norole, QStringLiteral("Sale")));
    // The card goes from "No Role" to "Sale" and back to "No Role". The wait is needed because the
    // return comes only with the service's refusal, and that refusal is shown by the role alone,
    // without a banner.
    QTRY_COMPARE(p.shows(norole, GroupMembersModel::RoleCodeRole).toString(), QStringLiteral("No Role"));
    QVERIFY(!p.screen->errorMessage());

    // Back as it was.
    QCOMPARE(
        m_client
            ->send("PUT", "/groups/" + m_shop + "/members/" + stock + "/role", Json{{"role", "Stock"}}, adminToken())
            .status,
        200);
    // Unlike the removed member in the earlier test, this one needs no role request after the
    // POST, because "No Role" is what a new member gets anyway.
    QCOMPARE(
        m_client
            ->send("POST", "/groups/" + m_shop + "/members",
                   Json{{"email", ServiceFixture::memberEmail(QStringLiteral("No Role")).toStdString()}}, adminToken())
            .status,
        201);
  }

  // Renaming must not reset the switches the admin did not touch, and a save must go to the group
  // id it was given, whichever group is active when it is sent. The second save also gives the
  // shop its old name back.
  void theSettingsSaveKeepsThePermissionsAndGoesToItsOwnGroup() {
    // The service holds both member permissions on.
    QCOMPARE(m_client
                 ->send("PUT", "/groups/" + m_shop + "/settings",
                        Json{{"name", ServiceFixture::businessGroupName().toStdString()},
                             {"allowMemberStatementAccess", true},
                             {"allowDirectMemberWithdrawals", true}},
                        adminToken())
                 .status,
             200);
    // The page is opened after the request above, so its form starts from both permissions being
    // on. Opened earlier, it would hold whatever the shop had before.
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    GroupSettingsForm* form = p.screen->settingsForm();
    QVERIFY(form);
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("groupNameField"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Mama Njeri Duka"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(p.snack(), QStringLiteral("Settings saved"));
    QCOMPARE(p.find<QLabel>("groupAppBarTitle")->text(), QStringLiteral("Mama Njeri Duka"));
    // One request serves all four checks. Two flags are on and one is off, so a save that dropped
    // the permissions, or mixed one of them up with the loan approval, would show here.
    const Json saved = shop();
    QVERIFY(saved["name"] == "Mama Njeri Duka");
    QVERIFY(saved["allowMemberStatementAccess"] == true);
    QVERIFY(saved["allowDirectMemberWithdrawals"] == true);
    QVERIFY(saved["requireAdminApprovalForLoans"] == false);

    // With another group active by the time it is sent, the save still goes to its own.
    const QList<BusinessGroup> groups = p.session.container->read(groupProvider).state().groups;
    // The list is held in a local because savings points into it until the last request of this
    // test, long after selectGroup has changed the provider's state.
    const auto savings = std::find_if(groups.begin(), groups.end(), [](const BusinessGroup& g) {
      return g.name == ServiceFixture::savingsGroupName();
    });
    QVERIFY(savings != groups.end());
    p.session.container->read(groupProvider).selectGroup(*savings);
    QTRY_VERIFY(!p.screen->settingsForm());  // not the savings group's admin
    async::start(p.screen->saveSettings(
                     m_shop, GroupSettings{ServiceFixture::businessGroupName(), QString(), false, true, true}),
                 QStringLiteral("save"));
    // The shop is still called "Mama Njeri Duka" at this point, so seeing the old name again
    // proves that the save reached it; the savings group's unchanged name below proves that it
    // went nowhere else.
    QTRY_COMPARE(shopName(), ServiceFixture::businessGroupName());
    QTRY_VERIFY(!p.screen->busy());
    QVERIFY(!p.screen->errorMessage());
    const Json other = m_client->send("GET", "/groups/" + savings->id, nullptr, adminToken()).json["group"];
    QCOMPARE(json::toQString(other["name"]), ServiceFixture::savingsGroupName());
  }

  // An error must not vanish just because something else went well afterwards, or the admin could
  // miss it. Here a failed save is followed by a good one, and only the close button clears both
  // the message and the banner.
  void theBannerStaysUntilClosed() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    async::start(
        p.screen->saveSettings(
            m_shop, GroupSettings{QStringLiteral("Shop"), QStringLiteral("file:///etc/passwd"), false, false, false}),
        QStringLiteral("save"));
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to save settings"));
    // The first save must be over before the second starts, so that the success really comes later
    // than the failure.
    QTRY_VERIFY(!p.screen->busy());
    // A later success leaves it up.
    async::start(p.screen->saveSettings(
                     m_shop, GroupSettings{ServiceFixture::businessGroupName(), QString(), false, false, false}),
                 QStringLiteral("save"));
    QTRY_COMPARE(p.snack(), QStringLiteral("Settings saved"));
    QVERIFY(shown(p.find("groupErrorBanner")));
    QTest::mouseClick(p.find<QToolButton>("closeErrorButton"), Qt::LeftButton);
    QVERIFY(!p.screen->errorMessage());
    QVERIFY(!shown(p.find("groupErrorBanner")));
  }

  void aReloadChangesOnlyTheCardsWhoseMemberChanged_data() {
    QTest::addColumn<QString>("reload");
    QTest::addColumn<bool>("changed");
    QTest::newRow("the same group again") << "same" << false;
    QTest::newRow("the member renamed") << "renamed" << true;
    QTest::newRow("the member given another role") << "role" << true;
  }
  // The group is built by hand, with m1 at index 0 and someone else as admin, so m1's card has a
  // role list to open. Passing the group in twice stands for a reload; a full model reset would
  // close that list under the user's hand.
  void aReloadChangesOnlyTheCardsWhoseMemberChanged() {
    QFETCH(QString, reload);
    QFETCH(bool, changed);
    Motion::ScopedMotion motion(true);
    BusinessGroup group;
    group.id = QStringLiteral("g1");
    group.name = QStringLiteral("Shop");
    group.adminID = QStringLiteral("owner");
    group.groupMembers = {
        GroupMember{QStringLiteral("m1"), QStringLiteral("Otieno Were"), {}, {}, {}, {}, GroupRole::sale},
        GroupMember{QStringLiteral("owner"), QStringLiteral("Njeri Kamau"), {}, {}, {}, {}, QStringLiteral("OWNER")}};
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(40, 40, 40, 40);
    auto* list = new GroupMembersList(&window);
    column->addWidget(list);
    column->addStretch(1);
    list->setGroup(group, true);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The first showing runs the entrance animation. It has to be finished here, or the check
    // after the reload could not tell a leftover run from a new one.
    QTRY_VERIFY(!list->entrance()->isRunning());
    QMenu* roles = membersprobe::openRoles(list, QStringLiteral("m1"));
    QVERIFY(roles);
    QTRY_VERIFY(roles->isVisible());

    // The spies are attached after the first setGroup, so they count only what the second one
    // causes: no reset in any row, and one dataChanged if m1 was edited. The owner's card is
    // untouched in each row and adds nothing.
    QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy rowChanged(list->model(), &QAbstractItemModel::dataChanged);
    if (reload == QLatin1String("renamed")) group.groupMembers[0].name = QStringLiteral("Otieno Were Junior");
    if (reload == QLatin1String("role")) group.groupMembers[0].role = GroupRole::stock;
    list->setGroup(group, true);
    QCoreApplication::processEvents();
    // The rows stay, the open role list with them, and the entrance does not come again.
    QCOMPARE(reset.count(), 0);
    QCOMPARE(rowChanged.count(), changed ? 1 : 0);
    QVERIFY(list->roleList() && list->roleList()->isVisible());
    QVERIFY(!list->entrance()->isRunning());
    QCOMPARE(membersprobe::shows(list, QStringLiteral("m1"), GroupMembersModel::NameRole).toString(),
             group.groupMembers[0].name);
    QCOMPARE(membersprobe::shows(list, QStringLiteral("m1"), GroupMembersModel::RoleCodeRole).toString(),
             group.groupMembers[0].role);
    list->roleList()->close();
  }

 private:
  QString adminToken() { return m_client->token(ServiceFixture::demoEmail()); }
  // Each call is a fresh request, so the result is the service's state now and not what a page has
  // cached. shopName() and memberCount() build on it, which lets the waiting comparisons poll
  // until a change arrives.
  Json shop() { return m_client->send("GET", "/groups/" + m_shop, nullptr, adminToken()).json["group"]; }
  QString shopName() { return json::toQString(shop()["name"]); }
  int memberCount() { return static_cast<int>(shop()["groupMembers"].size()); }
  // An id that is not in the group gives an empty string, which no role name used in these tests
  // equals, so a comparison with one fails instead of crashing.
  QString roleOnService(const QString& id) {
    const Json group = shop();  // held: a loop over a part of a temporary reads freed memory
    for (const Json& m : group["groupMembers"])
      if (m["id"] == id.toStdString()) return json::toQString(m["role"]);
    return {};
  }

  // The service is declared before the client that was built on it: members are destroyed in
  // reverse order, so the client goes first and never outlives its service.
  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_shop;
};

VARNOK_TEST_MAIN(GroupManagementScreenTest)
#include "group_management_screen_test.moc"
