#pragma once
// The user record as the service hands it out: the profile's 31 keys in a fixed order.
// The password hash and anything else the service keeps never leave through it.
#include "service_json.h"

#include <QString>

#include <optional>

namespace service {
class Database;
}

namespace service::users {

struct NewUser {
  QString email;
  QString name;
  QString passwordHash;
  Json profile = Json::object();  // further record keys, e.g. phoneNum or accountNumber
};

[[nodiscard]] QString create(Database& db, const NewUser& user);
[[nodiscard]] std::optional<Json> record(Database& db, const QString& userId);

// Changes the keys a user may change of their own record. Keys the service owns (id,
// e-mail, verification, ratings, loan figures, dates) and keys it does not know are
// ignored; a changeable key of the wrong JSON type is refused with 400.
void applyUpdate(Database& db, const QString& userId, const Json& body);
// Sets one changeable key, e.g. "image" after a profile photo upload.
void setField(Database& db, const QString& userId, const char* key, const Json& value);

[[nodiscard]] QString isoTime(qint64 msSinceEpoch);

}  // namespace service::users
