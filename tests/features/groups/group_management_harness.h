#pragma once
// The group management page of one user signed in to a running varnok-service, in a
// window of its own with the demo shop active.
//
//   GroupPage p(service, ServiceFixture::demoEmail());
//   QVERIFY(p.listed(p.idOf(ServiceFixture::memberEmail("Sale"))));
#include "core/providers/group_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "features/groups/presentation/screens/group_management_screen.h"
#include "features/groups/presentation/widgets/group_members_list.h"
#include "members_list_probe.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/snack_bar.h"
#include "support/screen_harness.h"
#include "support/service_fixture.h"
#include "support/service_session.h"
#include "support/settle.h"

#include <QPixmap>
#include <QPushButton>
#include <QTest>

namespace groupstest {

class GroupPage {
 public:
  GroupPage(const ServiceFixture& service, const QString& email, QSize size = QSize(1280, 900),
            GroupManagementScreen::Build build = GroupManagementScreen::Build::OverTurns)
      : session(service, email) {
    if (!session.activate(ServiceFixture::businessGroupName())) qFatal("the demo shop is not there");
    // The listing brings the members; wait for the details too, so nothing lands later.
    auto& groups = session.container->read(groupProvider);
    if (!QTest::qWaitFor([&] { return groups.state().activeGroup && groups.state().activeGroup->lastMessage; }))
      qFatal("the shop's details never came");
    window.resize(size);
    window.show();
    screen = new GroupManagementScreen(*session.container, build);
    window.push(screen, Route{.transition = Route::Transition::None});
    // The admin's form comes on a turn of its own: the tests look at the whole page.
    if (!testenv::whole(screen)) qFatal("the group page did not come together");
    QCoreApplication::processEvents();
  }

  template <class W = QWidget>
  W* find(const QString& name) const {
    return testenv::find<W>(&window, name);
  }
  [[nodiscard]] GroupMembersList* members() const { return screen->membersList(); }
  // Whether the member has a card.
  [[nodiscard]] bool listed(const QString& memberId) const { return members()->rowOf(memberId) >= 0; }
  // What the member's card shows in `role` of the members' model.
  [[nodiscard]] QVariant shows(const QString& memberId, int role) const {
    return membersprobe::shows(members(), memberId, role);
  }
  // Where the parts of the member's card are painted (an empty part is not shown).
  [[nodiscard]] GroupMemberDelegate::Layout parts(const QString& memberId) const {
    return members()->layoutOf(memberId);
  }
  [[nodiscard]] const BusinessGroup& group() { return *session.container->read(groupProvider).state().activeGroup; }
  [[nodiscard]] QString idOf(const QString& email) {
    for (const GroupMember& m : group().groupMembers)
      if (m.email == email) return m.id;
    return {};
  }

  [[nodiscard]] QString snack() const { return testenv::snackText(const_cast<AppNavigator*>(&window)); }
  // The open dialog of that type, waiting for it.
  template <class Content>
  Content* dialog(const QString& name = {}) {
    return testenv::waitFor<Content>(&window, name);
  }
  static bool press(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
      if (b->text() == text) {
        QTest::mouseClick(b, Qt::LeftButton);
        return true;
      }
    }
    return false;
  }

  // On the page's background: a part of the page has none of its own.
  static void saveShot(QWidget* w, const QString& name) {
    if (!testenv::shotsWanted()) return;
    QPixmap shot(w->size() * w->devicePixelRatioF());
    shot.setDevicePixelRatio(w->devicePixelRatioF());
    shot.fill(AppTheme::current().colors().background);
    w->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    testenv::saveShot(shot, name);
  }

  ServiceSession session;
  AppNavigator window;
  GroupManagementScreen* screen = nullptr;
};

}  // namespace groupstest
