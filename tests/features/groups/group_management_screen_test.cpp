// The group management page against the real varnok-service, as the shop's admin and as
// a plain member: what each sees, adding and removing members, the role drop-down, the
// settings save, and the service's refusals shown in the page's banner.
#include "core/theme/app_fonts.h"
#include "core/utils/async.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"
#include "features/groups/presentation/widgets/group_settings_form.h"
#include "group_management_harness.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/busy_indicator.h"
#include "support/screen_harness.h"
#include "support/service_client.h"
#include "support/test_main.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace groupstest;

namespace {

const QString kShopMembers = QStringLiteral("8");

QString labelText(QWidget* in, const char* name) {
  auto* label = in ? in->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
  return label ? label->text() : QStringLiteral("<none>");
}

bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }

}  // namespace

class GroupManagementScreenTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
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
    QCOMPARE(labelText(p.card(owner), "memberBadge"), QStringLiteral("Owner"));
    QVERIFY(shown(p.inCard(owner, "memberBadge")));
    QVERIFY(!shown(p.inCard(owner, "memberRole")));
    QVERIFY(!shown(p.inCard(owner, "removeMemberButton")));
    QCOMPARE(labelText(p.card(owner), "memberSubtitle"), ServiceFixture::demoEmail());

    // Everyone else: the six roles, on the member's own.
    const QString sale = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Sale")));
    auto* role = p.inCard<QComboBox>(sale, "memberRole");
    QVERIFY(shown(role));
    QVERIFY(shown(p.inCard(sale, "removeMemberButton")));
    QVERIFY(!shown(p.inCard(sale, "memberBadge")));
    QStringList labels;
    for (int i = 0; i < role->count(); ++i) labels << role->itemText(i);
    QCOMPARE(labels, QStringList({"Sales", "Stock", "Expenses", "Products Manager", "Edit Group", "No Role"}));
    QCOMPARE(role->currentData().toString(), QStringLiteral("Sale"));
    // "OWNER" held by someone who is not the admin is outside the six: "No Role".
    const QString ownerRole = p.idOf(ServiceFixture::memberEmail(QStringLiteral("OWNER")));
    QCOMPARE(p.inCard<QComboBox>(ownerRole, "memberRole")->currentText(), QStringLiteral("No Role"));

    QVERIFY(p.screen->settingsForm());
    QVERIFY(shown(p.find("groupSettingsSection")));
  }

  void aPlainMemberSeesBadgesOnly() {
    GroupPage p(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")));
    QVERIFY(!shown(p.find("addMemberButton")));
    QVERIFY(!p.screen->settingsForm());
    QVERIFY(!shown(p.find("groupSettingsSection")));
    const QHash<QString, QString> badges{{QStringLiteral("OWNER"), QStringLiteral("Owner (Admin)")},
                                         {QStringLiteral("Sale"), QStringLiteral("Sales")},
                                         {QStringLiteral("Products Manager"), QStringLiteral("Products Manager")},
                                         {QStringLiteral("No Role"), QStringLiteral("No Role")}};
    for (auto it = badges.begin(); it != badges.end(); ++it) {
      const QString id = p.idOf(ServiceFixture::memberEmail(it.key()));
      QCOMPARE(labelText(p.card(id), "memberBadge"), it.value());
      QVERIFY(!shown(p.inCard(id, "memberRole")));
      QVERIFY(!shown(p.inCard(id, "removeMemberButton")));
    }
    QCOMPARE(labelText(p.card(p.group().adminID), "memberBadge"), QStringLiteral("Owner"));
  }

  void theServiceRefusesAPlainMemberAndThePageSaysWhy() {
    GroupPage p(*m_service, ServiceFixture::memberEmail(QStringLiteral("Sale")));
    // Were the buttons there, the service would still say no.
    async::start(p.screen->addMember(), QStringLiteral("add"));
    auto* field = p.dialog<QLineEdit>(QStringLiteral("memberEmailField"));
    QVERIFY(field);
    QTest::keyClicks(field, ServiceFixture::savingsAdminEmail());
    QTest::keyClick(field, Qt::Key_Return);
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()),
                 QStringLiteral("Only the group's admin can add members"));
    QCOMPARE(p.find<QLabel>("groupErrorText")->text(), QStringLiteral("Only the group's admin can add members"));

    const QString stock = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    async::start(p.screen->removeMember(stock, QStringLiteral("Mary Akinyi")), QStringLiteral("remove"));
    QVERIFY(GroupPage::press(p.dialog<AlertDialog>(), QStringLiteral("Remove")));
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to remove member"));

    async::start(p.screen->saveSettings(m_shop, GroupSettings{QStringLiteral("Taken"), QString(), true, true, true}),
                 QStringLiteral("save"));
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to save settings"));
    QTRY_VERIFY(!p.screen->busy());
    QCOMPARE(shopName(), ServiceFixture::businessGroupName());
    QCOMPARE(memberCount(), 8);
  }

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
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, typed);
    QVERIFY(GroupPage::press(field->parentWidget(), QStringLiteral("Add")));
    if (banner.isEmpty()) {
      QTRY_COMPARE(p.snack(), QStringLiteral("Member added successfully"));
      // The snack bar comes after the reload: the new member is already listed.
      QCOMPARE(p.members()->count(), members);
      QCOMPARE(p.find<QLabel>("groupMemberCount")->text(), QStringLiteral("9 members"));
      const QString added = p.idOf(QStringLiteral("chair@varnok.test"));
      QCOMPARE(p.inCard<QComboBox>(added, "memberRole")->currentText(), QStringLiteral("No Role"));
      QVERIFY(!p.screen->errorMessage());
      QCOMPARE(m_client->send("DELETE", "/groups/" + m_shop + "/members/" + added, nullptr, adminToken()).status, 200);
    } else {
      QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), banner);
      QVERIFY(shown(p.find("groupErrorBanner")));
      QVERIFY(p.snack().isEmpty());
      QCOMPARE(memberCount(), members);
    }
    QTRY_VERIFY(!p.screen->busy());
    QVERIFY(!shown(p.find("groupBusySpinner")));
  }

  void anAddThatIsNotConfirmedSendsNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("cancel") << "cancel";
    QTest::newRow("a click beside the dialog") << "outside";
    QTest::newRow("only spaces") << "spaces";
  }
  void anAddThatIsNotConfirmedSendsNothing() {
    QFETCH(QString, how);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QTest::mouseClick(p.find<QPushButton>("addMemberButton"), Qt::LeftButton);
    auto* field = p.dialog<QLineEdit>(QStringLiteral("memberEmailField"));
    QVERIFY(field);
    QPointer<QWidget> dialog = field->parentWidget();
    if (how == QLatin1String("cancel")) {
      QTest::keyClicks(field, QStringLiteral("chair@varnok.test"));
      QVERIFY(GroupPage::press(dialog, QStringLiteral("Cancel")));
    } else if (how == QLatin1String("outside")) {
      QTest::keyClicks(field, QStringLiteral("chair@varnok.test"));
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
  void removingAMemberAsksFirst() {
    QFETCH(QString, answer);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    const QString email = ServiceFixture::memberEmail(QStringLiteral("Expenses"));
    const QString id = p.idOf(email);
    QTest::mouseClick(p.inCard<QToolButton>(id, "removeMemberButton"), Qt::LeftButton);
    auto* alert = p.dialog<AlertDialog>();
    QVERIFY(alert);
    QCOMPARE(labelText(alert, "alertTitle"), QStringLiteral("Remove Member"));
    QCOMPARE(labelText(alert, "alertMessage"), QStringLiteral("Remove John Kamau from \"Mama Njeri Shop\"?"));
    QVERIFY(GroupPage::press(alert, answer));
    if (answer == QLatin1String("Cancel")) {
      QVERIFY(testenv::waitForGone<AlertDialog>(&p.window));
      QCOMPARE(memberCount(), 8);
      QVERIFY(p.card(id));
      return;
    }
    QTRY_COMPARE(p.snack(), QStringLiteral("John Kamau removed"));
    QVERIFY(!p.card(id));
    QCOMPARE(p.members()->count(), 7);
    QCOMPARE(memberCount(), 7);
    // Back as it was.
    QCOMPARE(
        m_client->send("POST", "/groups/" + m_shop + "/members", Json{{"email", email.toStdString()}}, adminToken())
            .status,
        201);
    QCOMPARE(
        m_client
            ->send("PUT", "/groups/" + m_shop + "/members/" + id + "/role", Json{{"role", "Expenses"}}, adminToken())
            .status,
        200);
  }

  void theRoleDropDownFollowsWhatTheServiceAccepted() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    const QString stock = p.idOf(ServiceFixture::memberEmail(QStringLiteral("Stock")));
    auto* role = p.inCard<QComboBox>(stock, "memberRole");
    QCOMPARE(role->currentData().toString(), QStringLiteral("Stock"));
    role->setCurrentIndex(role->findData(QStringLiteral("Expenses")));
    Q_EMIT role->activated(role->currentIndex());
    QTRY_COMPARE(roleOnService(stock), QStringLiteral("Expenses"));
    QTRY_COMPARE(role->currentData().toString(), QStringLiteral("Expenses"));
    QVERIFY(!p.screen->busy());  // role changes leave the spinner alone

    // A change the service refuses (the member has left meanwhile) puts it back.
    const QString norole = p.idOf(ServiceFixture::memberEmail(QStringLiteral("No Role")));
    auto* other = p.inCard<QComboBox>(norole, "memberRole");
    QCOMPARE(m_client->send("DELETE", "/groups/" + m_shop + "/members/" + norole, nullptr, adminToken()).status, 200);
    other->setCurrentIndex(other->findData(QStringLiteral("Sale")));
    Q_EMIT other->activated(other->currentIndex());
    QTRY_COMPARE(other->currentData().toString(), QStringLiteral("No Role"));
    QVERIFY(!p.screen->errorMessage());

    // Back as it was.
    QCOMPARE(
        m_client
            ->send("PUT", "/groups/" + m_shop + "/members/" + stock + "/role", Json{{"role", "Stock"}}, adminToken())
            .status,
        200);
    QCOMPARE(
        m_client
            ->send("POST", "/groups/" + m_shop + "/members",
                   Json{{"email", ServiceFixture::memberEmail(QStringLiteral("No Role")).toStdString()}}, adminToken())
            .status,
        201);
  }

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
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    GroupSettingsForm* form = p.screen->settingsForm();
    QVERIFY(form);
    auto* name = form->findChild<QLineEdit*>(QStringLiteral("groupNameField"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Mama Njeri Duka"));
    QTest::mouseClick(form->saveButton(), Qt::LeftButton);
    QTRY_COMPARE(p.snack(), QStringLiteral("Settings saved"));
    QCOMPARE(p.find<QLabel>("groupAppBarTitle")->text(), QStringLiteral("Mama Njeri Duka"));
    const Json saved = shop();
    QVERIFY(saved["name"] == "Mama Njeri Duka");
    QVERIFY(saved["allowMemberStatementAccess"] == true);
    QVERIFY(saved["allowDirectMemberWithdrawals"] == true);
    QVERIFY(saved["requireAdminApprovalForLoans"] == false);

    // With another group active by the time it is sent, the save still goes to its own.
    const QList<BusinessGroup> groups = p.session.container->read(groupProvider).state().groups;
    const auto savings = std::find_if(groups.begin(), groups.end(), [](const BusinessGroup& g) {
      return g.name == ServiceFixture::savingsGroupName();
    });
    QVERIFY(savings != groups.end());
    p.session.container->read(groupProvider).selectGroup(*savings);
    QTRY_VERIFY(!p.screen->settingsForm());  // not the savings group's admin
    async::start(p.screen->saveSettings(
                     m_shop, GroupSettings{ServiceFixture::businessGroupName(), QString(), false, true, true}),
                 QStringLiteral("save"));
    QTRY_COMPARE(shopName(), ServiceFixture::businessGroupName());
    QTRY_VERIFY(!p.screen->busy());
    QVERIFY(!p.screen->errorMessage());
    const Json other = m_client->send("GET", "/groups/" + savings->id, nullptr, adminToken()).json["group"];
    QCOMPARE(json::toQString(other["name"]), ServiceFixture::savingsGroupName());
  }

  void theBannerStaysUntilClosed() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    async::start(
        p.screen->saveSettings(
            m_shop, GroupSettings{QStringLiteral("Shop"), QStringLiteral("file:///etc/passwd"), false, false, false}),
        QStringLiteral("save"));
    QTRY_COMPARE(p.screen->errorMessage().value_or(QString()), QStringLiteral("Failed to save settings"));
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

  void aMembersCardComesInAsOnePictureUntilWhatItShowsChanges_data() {
    QTest::addColumn<QString>("reload");
    QTest::addColumn<bool>("live");
    QTest::newRow("the same group again") << "same" << false;
    QTest::newRow("the member renamed") << "renamed" << true;
    QTest::newRow("the member given another role") << "role" << true;
  }
  void aMembersCardComesInAsOnePictureUntilWhatItShowsChanges() {
    QFETCH(QString, reload);
    QFETCH(bool, live);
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
    column->setContentsMargins(40, 40, 40, 40);  // the pointer, at the window's corner, stays off the cards
    column->addWidget(new QLineEdit(&window));   // the focus starts before the cards, as on the page
    auto* list = new GroupMembersList(&window);
    column->addWidget(list);
    column->addStretch(1);
    list->setGroup(group, true);
    window.resize(600, 400);
    window.show();
    // The first card starts as it is shown; held in the middle of its entrance, whatever
    // the machine's speed.
    auto* row = qobject_cast<AnimatedListItem*>(list->cardOf(QStringLiteral("m1"))->parentWidget());
    QVERIFY(row);
    auto* animation = row->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(animation);
    animation->pause();
    animation->setCurrentTime(130);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.repaint();
    QCOMPARE(row->picturesTaken(), 1);
    QVERIFY(row->drawsPicture());

    if (reload == QLatin1String("renamed")) group.groupMembers[0].name = QStringLiteral("Otieno Were Junior");
    if (reload == QLatin1String("role")) group.groupMembers[0].role = GroupRole::stock;
    list->setGroup(group, true);
    QCoreApplication::processEvents();
    window.repaint();
    QCOMPARE(row->drawsPicture(), !live);
    QCOMPARE(row->picturesTaken(), 1);
    row->finish();
    QWidget* card = list->cardOf(QStringLiteral("m1"));
    QCOMPARE(card->findChild<QLabel*>(QStringLiteral("memberName"))->text(), group.groupMembers[0].name);
    QCOMPARE(card->findChild<QComboBox*>(QStringLiteral("memberRole"))->currentData().toString(),
             group.groupMembers[0].role);
  }

 private:
  QString adminToken() { return m_client->token(ServiceFixture::demoEmail()); }
  Json shop() { return m_client->send("GET", "/groups/" + m_shop, nullptr, adminToken()).json["group"]; }
  QString shopName() { return json::toQString(shop()["name"]); }
  int memberCount() { return static_cast<int>(shop()["groupMembers"].size()); }
  QString roleOnService(const QString& id) {
    const Json group = shop();  // held: a loop over a part of a temporary reads freed memory
    for (const Json& m : group["groupMembers"])
      if (m["id"] == id.toStdString()) return json::toQString(m["role"]);
    return {};
  }

  std::unique_ptr<ServiceFixture> m_service;
  std::unique_ptr<ServiceClient> m_client;
  QString m_shop;
};

VARNOK_TEST_MAIN(GroupManagementScreenTest)
#include "group_management_screen_test.moc"
