/*
 * Turns the group settings into the JSON body to send, with all five keys present even when a
 * value is empty or false.
 */
#include "data/models/group_settings.h"

Json GroupSettings::toJson() const {
  Json body = Json::object();
  body["name"] = json::fromQString(name);
  body["image"] = json::fromQString(image);
  body["requireAdminApprovalForLoans"] = requireAdminApprovalForLoans;
  body["allowMemberStatementAccess"] = allowMemberStatementAccess;
  body["allowDirectMemberWithdrawals"] = allowDirectMemberWithdrawals;
  return body;
}
