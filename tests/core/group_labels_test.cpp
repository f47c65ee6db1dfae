/*
 * Checks the two labels derived from the active group: its display name and the signed-in user's
 * role in it. Both tests build the same small group, vary its name or admin id by row, and pass it
 * by pointer, with null standing for no active group.
 */
#include "core/providers/group_labels.h"
#include "support/test_main.h"

#include <optional>

namespace {

// The admin "owner-1" is deliberately not among the members, so the owner label can only come from
// adminID and not from a member's role.
BusinessGroup shop(const QString& name) {
  BusinessGroup g;
  g.id = QStringLiteral("g1");
  g.name = name;
  g.adminID = QStringLiteral("owner-1");
  GroupMember seller;
  seller.id = QStringLiteral("u-sale");
  seller.role = GroupRole::sale;
  GroupMember odd;
  odd.id = QStringLiteral("u-odd");
  odd.role = QStringLiteral("Cashier");  // a code this client does not know
  g.groupMembers = {seller, odd};
  return g;
}

}  // namespace

// Lets the optional travel through a test data column; it has to stand at global scope, ahead of
// the addColumn and QFETCH that use the type.
Q_DECLARE_METATYPE(std::optional<QString>)

class GroupLabelsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theGroupNameIsTrimmedOrVarnok_data() {
    QTest::addColumn<bool>("hasGroup");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a name") << true << "Mama Mboga"
                            << "Mama Mboga";
    QTest::newRow("blanks around it") << true << "  Duka  "
                                      << "Duka";
    QTest::newRow("a blank name") << true << "   "
                                  << "Varnok";
    QTest::newRow("no active group") << false << ""
                                     << "Varnok";
  }
  void theGroupNameIsTrimmedOrVarnok() {
    QFETCH(bool, hasGroup);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    const BusinessGroup g = shop(name);
    QCOMPARE(groupLabels::groupName(hasGroup ? &g : nullptr), expected);
  }

  void theRoleIsTheUsersLabelOrMember_data() {
    QTest::addColumn<bool>("hasGroup");
    QTest::addColumn<QString>("adminId");
    QTest::addColumn<std::optional<QString>>("userId");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the admin") << true << "owner-1" << std::optional<QString>("owner-1") << "Owner (Admin)";
    QTest::newRow("a seller") << true << "owner-1" << std::optional<QString>("u-sale") << "Sales";
    QTest::newRow("a role the client does not know")
        << true << "owner-1" << std::optional<QString>("u-odd") << "Member";
    QTest::newRow("not in the group") << true << "owner-1" << std::optional<QString>("stranger") << "Member";
    // No user at all is an empty optional; the next row has a user whose id is an empty text. Both
    // must read Member.
    QTest::newRow("no signed-in user") << true << "owner-1" << std::optional<QString>() << "Member";
    // A group read without an admin id must not make an id-less user its owner.
    QTest::newRow("an empty user id") << true << "" << std::optional<QString>("") << "Member";
    QTest::newRow("no active group") << false << "owner-1" << std::optional<QString>("owner-1") << "Member";
  }
  void theRoleIsTheUsersLabelOrMember() {
    QFETCH(bool, hasGroup);
    QFETCH(QString, adminId);
    QFETCH(std::optional<QString>, userId);
    QFETCH(QString, expected);
    BusinessGroup g = shop(QStringLiteral("Duka"));
    // Replaces the "owner-1" set by shop(), so that one row can pair an empty admin id with an
    // empty user id.
    g.adminID = adminId;
    QCOMPARE(groupLabels::groupRole(hasGroup ? &g : nullptr, userId), expected);
  }
};

VARNOK_TEST_MAIN(GroupLabelsTest)
#include "group_labels_test.moc"
