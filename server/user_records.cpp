/*
 * Keeps a user as one row: e-mail, password hash and dates in columns, the rest as JSON text in
 * the profile column. The kFields table governs both directions: record() walks it to build the
 * answer, and applyUpdate() looks up each incoming key in it. A change reads the whole profile
 * with storedProfile(), alters it in memory and writes it back whole with storeProfile().
 */
#include "user_records.h"

#include "database.h"
#include "http_api.h"

#include <QDateTime>
#include <QUuid>

namespace service::users {

namespace {

// Column marks a key that record() fills from the row itself or the user's id, not from the
// profile JSON.
enum class Kind { Text, OptionalText, Bool, Integer, Double, OptionalObject, Column };

struct Field {
  const char* key;
  Kind kind;
  bool userMayChange;
  // What record() answers when the profile lacks the key or holds a value of another type.
  Json absent;
  qsizetype maxLength = limits::kName;  // of a text a user may change
};

// The record's keys in the order the client writes them.
const Field kFields[] = {
    {"id", Kind::Column, false, nullptr},
    {"name", Kind::Text, true, ""},
    {"email", Kind::Column, false, nullptr},
    {"phoneNum", Kind::OptionalText, true, nullptr, limits::kName},
    {"countryCode", Kind::OptionalText, true, nullptr, limits::kId},
    {"gender", Kind::OptionalText, true, nullptr, limits::kId},
    {"image", Kind::OptionalText, true, nullptr, limits::kUrl},
    {"photoUrl", Kind::OptionalText, true, nullptr, limits::kUrl},
    {"role", Kind::OptionalText, false, nullptr},
    {"accountNumber", Kind::OptionalText, false, nullptr},
    {"isSelected", Kind::Bool, true, false},
    {"reviews", Kind::OptionalObject, false, nullptr},
    {"averageRating", Kind::Double, false, 0.0},
    {"totalReviews", Kind::Integer, false, 0},
    {"isKYCVerified", Kind::Bool, false, false},
    {"kycStatus", Kind::Text, false, "none"},
    {"termsAccepted", Kind::Bool, true, false},
    {"termsAcceptedTimestamp", Kind::Integer, true, 0},
    {"termsVersion", Kind::Text, true, "", limits::kId},
    {"timestamp", Kind::Integer, false, 0},
    {"borrowerRating", Kind::Double, false, 0.0},
    {"borrowerRatingLevel", Kind::Text, false, ""},
    {"totalLoans", Kind::Integer, false, 0},
    {"completedLoans", Kind::Integer, false, 0},
    {"defaultedLoans", Kind::Integer, false, 0},
    {"onTimeRepaymentRate", Kind::Double, false, 0.0},
    {"currentFCMToken", Kind::OptionalText, true, nullptr, limits::kText},
    {"isGuarantor", Kind::Bool, false, false},
    {"guarantorRating", Kind::Double, false, 0.0},
    {"createdAt", Kind::Column, false, nullptr},
    {"updatedAt", Kind::Column, false, nullptr},
};

// Used in both directions: on stored values in record() and on incoming ones in applyUpdate().
// Integer refuses 3.0, while Double accepts both 3 and 3.5.
bool fits(Kind kind, const Json& value) {
  switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::OptionalText: return value.is_string() || value.is_null();
    case Kind::Bool: return value.is_boolean();
    case Kind::Integer: return value.is_number_integer();
    case Kind::Double: return value.is_number();
    case Kind::OptionalObject: return value.is_object() || value.is_null();
    case Kind::Column: return false;
  }
  return false;
}

// Null stands for an unknown key and for one the user may not change, so the caller treats both
// alike. The pointer leads into the static table and needs no release.
const Field* changeable(const char* key) {
  for (const Field& field : kFields)
    if (field.userMayChange && std::string_view(field.key) == key) return &field;
  return nullptr;
}

Json storedProfile(Database& db, const QString& userId) {
  const QVariant text = db.scalar(QStringLiteral("SELECT profile FROM users WHERE id = ?"), {userId});
  if (!text.isValid()) throw HttpError(404, QStringLiteral("No such user"));
  // With exceptions turned off, text that does not parse gives a discarded value, which is no
  // object, so the profile starts again as an empty one.
  Json profile = Json::parse(text.toString().toStdString(), nullptr, false);
  return profile.is_object() ? profile : Json::object();
}

void storeProfile(Database& db, const QString& userId, const Json& profile) {
  db.exec(QStringLiteral("UPDATE users SET profile = ?, updated_at = ? WHERE id = ?"),
          {QString::fromStdString(profile.dump()), QDateTime::currentMSecsSinceEpoch(), userId});
}

}  // namespace

// Takes milliseconds and writes UTC: 0 becomes 1970-01-01T00:00:00.000Z.
QString isoTime(qint64 msSinceEpoch) {
  return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString create(Database& db, const NewUser& user) {
  const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
  // Read once, so that created_at, updated_at and a defaulted timestamp are equal in a new row.
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  Json profile = user.profile;
  // Replaces a name that the passed profile may carry, whereas a timestamp already in it is kept.
  profile["name"] = user.name.toStdString();
  if (!profile.contains("timestamp")) profile["timestamp"] = now;
  db.exec(QStringLiteral("INSERT INTO users (id, email, password_hash, profile, created_at, updated_at) "
                         "VALUES (?, ?, ?, ?, ?, ?)"),
          {id, user.email.trimmed(), user.passwordHash, QString::fromStdString(profile.dump()), now, now});
  return id;
}

std::optional<Json> record(Database& db, const QString& userId) {
  QSqlQuery row = db.exec(QStringLiteral("SELECT email, profile, created_at, updated_at FROM users WHERE id = ?"),
                          {userId});
  if (!row.next()) return std::nullopt;
  Json profile = Json::parse(row.value(1).toString().toStdString(), nullptr, false);
  if (!profile.is_object()) profile = Json::object();

  Json out = Json::object();
  for (const Field& field : kFields) {
    const std::string key = field.key;
    // The column keys are matched before the profile is searched, so an "id" or "email" inside the
    // JSON cannot replace the real one. Other values pass only if their type fits: a kycStatus
    // stored as null comes out as "none".
    if (key == "id") out[key] = userId.toStdString();
    else if (key == "email") out[key] = row.value(0).toString().toStdString();
    else if (key == "createdAt") out[key] = isoTime(row.value(2).toLongLong()).toStdString();
    else if (key == "updatedAt") out[key] = isoTime(row.value(3).toLongLong()).toStdString();
    else if (auto it = profile.find(key); it != profile.end() && fits(field.kind, *it)) out[key] = *it;
    else out[key] = field.absent;
  }
  return out;
}

// The profile is written only after the loop has finished, so one refused key leaves the row as it
// was, even if earlier keys were fine. A body with no changeable key still moves updated_at.
void applyUpdate(Database& db, const QString& userId, const Json& body) {
  Json profile = storedProfile(db, userId);
  for (const auto& [key, value] : body.items()) {
    const Field* field = changeable(key.c_str());
    if (!field) continue;
    if (!fits(field->kind, value))
      throw HttpError(400, QStringLiteral("\"%1\" has the wrong type").arg(QString::fromStdString(key)));
    // Called for its check alone: the result is dropped and the value is stored as it was sent.
    if (value.is_string()) (void)boundedText(qtext(value), field->key, field->maxLength);
    profile[key] = value;
  }
  storeProfile(db, userId, profile);
}

void setField(Database& db, const QString& userId, const char* key, const Json& value) {
  Json profile = storedProfile(db, userId);
  profile[key] = value;
  storeProfile(db, userId, profile);
}

}  // namespace service::users
