/*
 * Turns a member's role into seven yes-or-no flags, and a refused flag into a 403 error. Role
 * codes compare exactly; an unknown one leaves all flags false.
 */
#include "group_permissions.h"

#include "http_api.h"

namespace service::groups {

Permissions permissionsOf(const Membership& member) {
  Permissions p;
  // The values follow the field order of Permissions. allows() holds the same table, so change
  // both together.
  if (member.isAdmin || member.role == QLatin1String("OWNER")) return {true, true, true, true, true, true, true};
  if (member.role == QLatin1String("Products Manager")) {
    p.canSell = p.canManageStock = p.canManageProducts = p.canManageCustomers = true;
  } else if (member.role == QLatin1String("Sale")) {
    p.canSell = p.canManageCustomers = true;
  } else if (member.role == QLatin1String("Stock")) {
    p.canManageStock = true;
  } else if (member.role == QLatin1String("Expenses")) {
    p.canManageExpenses = p.canManageCustomers = true;
  } else if (member.role == QLatin1String("Edit Group")) {
    p.canEditGroup = true;
  }
  return p;
}

void require(bool allowed, const QString& refusal) {
  if (!allowed) throw HttpError(403, refusal);
}

}  // namespace service::groups
