#pragma once
// What the group settings form saves, sent in this order.
#include "core/utils/json.h"

#include <QString>

struct GroupSettings {
  QString name;
  QString image;  // a web address, or "" for none
  bool requireAdminApprovalForLoans = false;
  bool allowMemberStatementAccess = false;
  bool allowDirectMemberWithdrawals = false;

  [[nodiscard]] Json toJson() const;
};
