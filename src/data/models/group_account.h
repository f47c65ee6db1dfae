#pragma once
// A money account the service keeps for a business group: the savings account, and
// others that the chat labels as income accounts. Every field is named as its JSON key.
// Decoding is strict: a key holding another kind of value throws TypeError, which fails
// the whole listing.
#include "core/utils/json.h"

#include <QString>

struct GroupAccount {
  QString accountId;
  QString groupId;
  QString accountNumber;
  QString accountType = QStringLiteral("savings");
  double balance = 0;  // KES
  qint64 createdTimestamp = 0;
  QString createdBy;
  bool isActive = true;

  [[nodiscard]] static GroupAccount fromJson(const Json& object);
  [[nodiscard]] Json toJson() const;
  // Exactly "savings": "Savings" is an income account.
  [[nodiscard]] bool isSavings() const { return accountType == QLatin1String("savings"); }
};
