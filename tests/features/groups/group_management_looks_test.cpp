// The group management page as its users see it, wide and narrow, in both themes and
// with motion on: what must hold for the page to read well is checked, then the window
// and the whole scrolled page are saved to VARNOK_SHOT_DIR when that is set.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/groups/presentation/widgets/group_settings_form.h"
#include "group_management_harness.h"
#include "shared/widgets/animated_list_item.h"
#include "support/settle.h"
#include "support/test_main.h"

#include <QIcon>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

using namespace groupstest;

class GroupManagementLooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    m_service = std::make_unique<ServiceFixture>();
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
  }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void thePageFitsItsWidthInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("motion");
    QTest::newRow("admin light 1280") << false << 1280 << true << false;
    QTest::newRow("admin dark 1280, motion on") << true << 1280 << true << true;
    QTest::newRow("admin light 420, motion on") << false << 420 << true << true;
    QTest::newRow("admin dark 420") << true << 420 << true << false;
    QTest::newRow("member light 420") << false << 420 << false << false;
    QTest::newRow("member dark 1280") << true << 1280 << false << false;
  }
  void thePageFitsItsWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(bool, admin);
    QFETCH(bool, motion);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Motion::ScopedMotion policy(motion);
    GroupPage p(*m_service,
                admin ? ServiceFixture::demoEmail() : ServiceFixture::memberEmail(QStringLiteral("Products Manager")),
                QSize(width, 900));
    // Every card ends its entrance where it belongs.
    GroupMembersList* list = p.members();
    QCOMPARE(list->count(), 8);
    QTRY_VERIFY(!list->entrance()->isRunning());
    for (int row = 0; row < list->count(); ++row) {
      QCOMPARE(list->entrance()->frame(row).opacity, 1.0);
      QCOMPARE(list->entrance()->frame(row).offset, QPointF());
    }

    auto* scroll = p.find<QScrollArea>(QStringLiteral("groupScroll"));
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QWidget* body = scroll->widget();
    QVERIFY(body->width() <= scroll->viewport()->width());
    // The list is as tall as its cards: the page scrolls them, the list nothing.
    QCOMPARE(list->view()->verticalScrollBar()->maximum(), 0);
    QFont roleFont = list->view()->font();
    roleFont.setPixelSize(14);
    for (const GroupMember& member : p.group().groupMembers) {
      // Nothing sticks out of its card at this width.
      const GroupMemberDelegate::Layout l = list->layoutOf(member.id);
      QVERIFY(list->view()->viewport()->rect().contains(l.card));
      for (const QRect& part : {l.avatar, l.name, l.subtitle, l.badge, l.role, l.remove}) {
        if (part.isEmpty()) continue;
        QVERIFY2(l.card.contains(part), qPrintable(member.name));
      }
      QVERIFY(l.name.width() > 0);
      // Every role reads whole in its drop-down, whichever is chosen.
      if (l.role.isEmpty()) continue;
      for (const QString& code : GroupMembersList::assignableRoles())
        QVERIFY(QFontMetrics(roleFont).horizontalAdvance(GroupRole::label(code)) <= l.roleText.width());
    }
    if (admin) {
      QVERIFY(p.screen->settingsForm());
      QPushButton* save = p.screen->settingsForm()->saveButton();
      QVERIFY(body->rect().contains(QRect(save->mapTo(body, QPoint(0, 0)), save->size())));
    }

    const QString name = QStringLiteral("group-%1-%2-%3%4")
                             .arg(admin ? "admin" : "member", dark ? "dark" : "light")
                             .arg(width)
                             .arg(motion ? "-motion" : "");
    GroupPage::saveShot(&p.window, name);
    GroupPage::saveShot(body, name + QStringLiteral("-full"));
  }

  // The admin's form comes some turns after the page: the page then shows what one built
  // at once shows, and the keyboard passes through its parts in the same order.
  void aPageBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("admin");
    QTest::newRow("admin 1280") << 1280 << true;
    QTest::newRow("admin 420") << 420 << true;
    QTest::newRow("member 1280") << 1280 << false;
  }
  void aPageBuiltOverTurnsLooksAndTabsAsOneBuiltAtOnce() {
    QFETCH(int, width);
    QFETCH(bool, admin);
    Motion::ScopedMotion still(false);
    const QString email =
        admin ? ServiceFixture::demoEmail() : ServiceFixture::memberEmail(QStringLiteral("Products Manager"));
    const auto take = [&](GroupManagementScreen::Build build, QImage& picture, QStringList& chain) {
      GroupPage p(*m_service, email, QSize(width, 900), build);
      QCOMPARE(bool(p.screen->settingsForm()), admin);
      QVERIFY(testenv::settled(&p.window));
      picture = p.window.grab().toImage();
      chain = testenv::tabChain(p.screen);
    };
    QImage atOnce, overTurns;
    QStringList atOnceChain, overTurnsChain;
    take(GroupManagementScreen::Build::AtOnce, atOnce, atOnceChain);
    if (QTest::currentTestFailed()) return;
    take(GroupManagementScreen::Build::OverTurns, overTurns, overTurnsChain);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!atOnce.isNull());
    QVERIFY(atOnce == overTurns);
    QVERIFY(!atOnceChain.isEmpty());
    QCOMPARE(overTurnsChain, atOnceChain);
    if (admin) QVERIFY(atOnceChain.contains(QStringLiteral("QLineEdit/groupNameField")));
  }

  // However the page is shown, in a navigator or in a window of its own, shown or not
  // yet, the admin's form comes on its turn.
  void theFormComesOnItsTurnHoweverThePageIsShown() {
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QVERIFY(p.screen->settingsForm());
    GroupManagementScreen alone(*p.session.container);
    GroupManagementScreen hidden(*p.session.container);
    QVERIFY(!alone.settingsForm());
    alone.resize(1000, 900);
    alone.show();
    QVERIFY(testenv::whole(&alone));
    QVERIFY(testenv::whole(&hidden));
    QVERIFY(alone.settingsForm() && alone.settingsForm()->isVisible());
    QVERIFY(hidden.settingsForm());
    QVERIFY(alone.findChild<QWidget*>(QStringLiteral("groupSettingsSection"))->isVisible());
  }

  // The drop-downs' arrow, read from the theme's picture on a worker, is painted as an
  // icon of that picture paints it, at its place on every card that has a drop-down.
  void theDropDownsArrowIsTheThemesPicture_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theDropDownsArrowIsTheThemesPicture() {
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Motion::ScopedMotion still(false);
    GroupPage p(*m_service, ServiceFixture::demoEmail());
    QVERIFY(testenv::settled(&p.window));
    GroupMembersList* list = p.members();
    const QImage shown = list->view()->viewport()->grab().toImage();
    const QIcon theme(dark ? QStringLiteral(":/theme/chevron-down-dark.svg")
                           : QStringLiteral(":/theme/chevron-down-light.svg"));
    int arrows = 0;
    for (int row = 0; row < list->count(); ++row) {
      const QModelIndex index = list->model()->index(row);
      if (!index.data(GroupMembersModel::EditableRole).toBool()) continue;
      const QRect role = list->layoutOf(index.data(GroupMembersModel::IdRole).toString()).role;
      const QRect arrow(role.right() - 21, role.center().y() - 7, 14, 14);
      // The field as it shows beside the arrow, then the icon over it.
      QImage field(arrow.size(), shown.format());
      field.fill(shown.pixelColor(arrow.left() - 2, arrow.center().y()));
      QImage expected = field.copy();
      QPainter painter(&expected);
      theme.paint(&painter, expected.rect());
      painter.end();
      const QImage painted = shown.copy(arrow);
      QVERIFY(painted != field);
      QCOMPARE(painted, expected);
      ++arrows;
    }
    QCOMPARE(arrows, 7);
  }

  void theBannerAndTheSavingButtonReadWell_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 420") << false << 420;
    QTest::newRow("dark 1280") << true << 1280;
  }
  void theBannerAndTheSavingButtonReadWell() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    GroupPage p(*m_service, ServiceFixture::demoEmail(), QSize(width, 900));
    async::start(p.screen->saveSettings(QStringLiteral("not-a-group-of-yours"),
                                        GroupSettings{QStringLiteral("Shop"), QString()}),
                 QStringLiteral("save"));
    QTRY_VERIFY(p.screen->errorMessage().has_value());
    QTRY_VERIFY(!p.screen->busy());
    QCoreApplication::processEvents();
    auto* banner = p.find(QStringLiteral("groupErrorBanner"));
    QVERIFY(banner->isVisible());
    QVERIFY(banner->height() >= banner->sizeHint().height() - 1);
    const QString name = QStringLiteral("group-banner-%1-%2").arg(dark ? "dark" : "light").arg(width);
    GroupPage::saveShot(&p.window, name);
  }

 private:
  std::unique_ptr<ServiceFixture> m_service;
};

VARNOK_TEST_MAIN(GroupManagementLooksTest)
#include "group_management_looks_test.moc"
