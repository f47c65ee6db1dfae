#pragma once
// What a member may change in a group, from the role they hold there: the same table the
// application shows its screens by. The group's admin may do everything.
#include "group_records.h"

namespace service::groups {

struct Permissions {
  bool canSell = false;
  bool canManageStock = false;
  bool canManageProducts = false;
  bool canManageExpenses = false;
  bool canManageCustomers = false;
  bool canEditGroup = false;
  bool canViewReports = false;
};

[[nodiscard]] Permissions permissionsOf(const Membership& member);

// A 403 refusal with `refusal` as its "error" text unless `allowed`.
void require(bool allowed, const QString& refusal);

}  // namespace service::groups
