/*
 * Converts a group account between the service's JSON and a GroupAccount value. Reading goes key
 * by key through the jsonfield helpers, and value_or supplies the default where a helper yields
 * nothing. Writing emits all eight keys, so a field that was defaulted on reading goes out as an
 * ordinary value.
 */
#include "data/models/group_account.h"

#include "core/services/api_errors.h"
#include "core/utils/json_fields.h"

GroupAccount GroupAccount::fromJson(const Json& object) {
  static constexpr const char* kRecord = "GroupAccount";
  // Checked before any key is looked up, so an array or a bare string fails here.
  if (!object.is_object()) throw TypeError("GroupAccount is not an object");
  GroupAccount a;
  a.accountId = jsonfield::text(object, "accountId", kRecord).value_or(QString());
  a.groupId = jsonfield::text(object, "groupId", kRecord).value_or(QString());
  a.accountNumber = jsonfield::text(object, "accountNumber", kRecord).value_or(QString());
  // Keep this fallback equal to the member's initializer and to the text isSavings() compares
  // with: an account without a type counts as savings.
  a.accountType = jsonfield::text(object, "accountType", kRecord).value_or(QStringLiteral("savings"));
  // An account may be overdrawn, as a loan account is.
  a.balance = jsonfield::amount(object, "balance", kRecord, jsonfield::Sign::Either).value_or(0);
  a.createdTimestamp = jsonfield::wholeClamped(object, "createdTimestamp", kRecord).value_or(0);
  a.createdBy = jsonfield::text(object, "createdBy", kRecord).value_or(QString());
  a.isActive = jsonfield::flag(object, "isActive", kRecord).value_or(true);
  return a;
}

Json GroupAccount::toJson() const {
  return Json{{"accountId", json::fromQString(accountId)},
              {"groupId", json::fromQString(groupId)},
              {"accountNumber", json::fromQString(accountNumber)},
              {"accountType", json::fromQString(accountType)},
              {"balance", balance},
              {"createdTimestamp", createdTimestamp},
              {"createdBy", json::fromQString(createdBy)},
              {"isActive", isActive}};
}
