/*
 * Maps a user profile to and from the service's JSON and derives the display names from it. The
 * helpers at the top fix one rule for each kind of value, including what an absent one becomes, so
 * fromJson and toJson read as plain lists of keys in the same order. A new field has to be added
 * to both lists, or its value is dropped on the way in or out. The name methods split the name
 * through words() on each call, so they follow a changed name at once.
 */
#include "data/models/user_model.h"

#include "core/utils/clock.h"
#include "core/utils/json_fields.h"

#include <QStringList>

namespace {

constexpr const char* kRecord = "user";

std::optional<QString> optionalText(const Json& object, const char* key) {
  return jsonfield::text(object, key, kRecord);
}

QString text(const Json& object, const char* key, const QString& fallback = {}) {
  return jsonfield::text(object, key, kRecord).value_or(fallback);
}

bool boolean(const Json& object, const char* key) { return jsonfield::flag(object, key, kRecord).value_or(false); }

double decimal(const Json& object, const char* key) { return jsonfield::number(object, key, kRecord).value_or(0); }

// Only an integer will do: 4.0 is a decimal and fails.
qint64 strictInteger(const Json& object, const char* key) {
  return jsonfield::integer(object, key, kRecord).value_or(0);
}

// Any number; a fraction is cut off toward zero.
qint64 truncatedInteger(const Json& object, const char* key) {
  return jsonfield::wholeClamped(object, key, kRecord).value_or(0);
}

// None and an empty object stay apart: an absent value gives none, which toJson writes as null,
// while {} is kept as {}.
std::optional<Json> jsonObject(const Json& object, const char* key) {
  const Json* v = jsonfield::present(object, key);
  if (!v) return std::nullopt;
  if (!v->is_object()) jsonfield::wrongKind(kRecord, key, "an object");
  return *v;
}

// An absent date becomes the moment of reading, so reading the same object twice can give two
// different stamps. A written one is converted to local time: 09:00Z is kept as 12:00 on a device
// three hours ahead of UTC, and isoJson turns it back to 09:00Z.
QDateTime dateTime(const Json& object, const char* key) {
  const std::optional<QString> written = jsonfield::text(object, key, kRecord);
  if (!written) return clock_::now();
  const QDateTime d = QDateTime::fromString(*written, Qt::ISODateWithMs);
  if (!d.isValid()) jsonfield::wrongKind(kRecord, key, "ISO 8601 text");
  return d.toLocalTime();
}

// None is written as an explicit null, so the key is still sent; an empty string stays an empty
// string.
Json optionalJson(const std::optional<QString>& v) { return v ? json::fromQString(*v) : Json(nullptr); }
// Converted to UTC first because Qt then ends the text in "Z"; local time would be written without
// an offset, leaving the moment open to the reader's time zone.
Json isoJson(const QDateTime& d) { return json::fromQString(d.toUTC().toString(Qt::ISODateWithMs)); }

// Skipping empty parts keeps double blanks from producing empty words, so callers can take a first
// letter from any word in the list. Only the blank separates words: a tab inside the name does
// not.
QStringList words(const QString& name) { return name.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The first character as a reader sees it: a whole code point, not half of a pair.
QString firstLetterUpper(const QString& word) {
  // A character outside the basic plane takes two QChars, so left(1) would return half of it.
  const int n = word.size() > 1 && word.at(0).isHighSurrogate() && word.at(1).isLowSurrogate() ? 2 : 1;
  return word.left(n).toUpper();
}

}  // namespace

// updatedAt copies createdAt rather than asking the clock again, so both hold the same moment.
// This needs createdAt to stay declared before updatedAt, as members are initialized in
// declaration order.
UserModel::UserModel() : createdAt(clock_::now()), updatedAt(createdAt) {}

UserModel UserModel::fromJson(const Json& object) {
  jsonfield::requireObject(object, kRecord);
  UserModel m;
  m.id = text(object, "id");
  m.name = text(object, "name");
  m.email = text(object, "email");
  m.phoneNum = optionalText(object, "phoneNum");
  m.countryCode = optionalText(object, "countryCode");
  m.gender = optionalText(object, "gender");
  m.image = optionalText(object, "image");
  m.photoUrl = optionalText(object, "photoUrl");
  m.role = optionalText(object, "role");
  m.accountNumber = optionalText(object, "accountNumber");
  m.isSelected = boolean(object, "isSelected");
  m.reviews = jsonObject(object, "reviews");
  m.averageRating = decimal(object, "averageRating");
  m.totalReviews = strictInteger(object, "totalReviews");
  m.isKYCVerified = boolean(object, "isKYCVerified");
  m.kycStatus = text(object, "kycStatus", QStringLiteral("none"));
  m.termsAccepted = boolean(object, "termsAccepted");
  m.termsAcceptedTimestamp = strictInteger(object, "termsAcceptedTimestamp");
  m.termsVersion = text(object, "termsVersion");
  m.timestamp = strictInteger(object, "timestamp");
  m.borrowerRating = decimal(object, "borrowerRating");
  m.borrowerRatingLevel = text(object, "borrowerRatingLevel");
  // The three loan counts are read more loosely than totalReviews and the time stamps above: 4.7
  // gives 4 here, while even 4.0 throws there.
  m.totalLoans = truncatedInteger(object, "totalLoans");
  m.completedLoans = truncatedInteger(object, "completedLoans");
  m.defaultedLoans = truncatedInteger(object, "defaultedLoans");
  m.onTimeRepaymentRate = decimal(object, "onTimeRepaymentRate");
  m.currentFCMToken = optionalText(object, "currentFCMToken");
  m.isGuarantor = boolean(object, "isGuarantor");
  m.guarantorRating = decimal(object, "guarantorRating");
  m.createdAt = dateTime(object, "createdAt");
  m.updatedAt = dateTime(object, "updatedAt");
  return m;
}

Json UserModel::toJson() const {
  Json j = Json::object();
  j["id"] = json::fromQString(id);
  j["name"] = json::fromQString(name);
  j["email"] = json::fromQString(email);
  j["phoneNum"] = optionalJson(phoneNum);
  j["countryCode"] = optionalJson(countryCode);
  j["gender"] = optionalJson(gender);
  j["image"] = optionalJson(image);
  j["photoUrl"] = optionalJson(photoUrl);
  j["role"] = optionalJson(role);
  j["accountNumber"] = optionalJson(accountNumber);
  j["isSelected"] = isSelected;
  // The object goes back as it was read, with whatever keys it holds inside.
  j["reviews"] = reviews ? *reviews : Json(nullptr);
  j["averageRating"] = averageRating;
  j["totalReviews"] = totalReviews;
  j["isKYCVerified"] = isKYCVerified;
  j["kycStatus"] = json::fromQString(kycStatus);
  j["termsAccepted"] = termsAccepted;
  j["termsAcceptedTimestamp"] = termsAcceptedTimestamp;
  j["termsVersion"] = json::fromQString(termsVersion);
  j["timestamp"] = timestamp;
  j["borrowerRating"] = borrowerRating;
  j["borrowerRatingLevel"] = json::fromQString(borrowerRatingLevel);
  j["totalLoans"] = totalLoans;
  j["completedLoans"] = completedLoans;
  j["defaultedLoans"] = defaultedLoans;
  j["onTimeRepaymentRate"] = onTimeRepaymentRate;
  j["currentFCMToken"] = optionalJson(currentFCMToken);
  j["isGuarantor"] = isGuarantor;
  j["guarantorRating"] = guarantorRating;
  j["createdAt"] = isoJson(createdAt);
  j["updatedAt"] = isoJson(updatedAt);
  return j;
}

// The mark is not a JSON key, so a profile written by toJson and read back by fromJson no longer
// carries it. Check isMadeFromSession() before converting.
UserModel UserModel::madeFromSession(QString userId, QString userName, QString userEmail) {
  UserModel m;
  m.id = std::move(userId);
  m.name = std::move(userName);
  m.email = std::move(userEmail);
  m.m_madeFromSession = true;
  return m;
}

// The name is replaced every time, so a caller changing something else passes the current name.
// Since none means "keep", an optional field cannot be set back to none here, though an empty
// string does overwrite it. updatedAt is copied as it stands.
UserModel UserModel::copyWith(QString newName, std::optional<QString> newEmail, std::optional<QString> newPhoneNum,
                              std::optional<QString> newCountryCode, std::optional<QString> newGender,
                              std::optional<QString> newImage) const {
  UserModel m = *this;
  m.name = std::move(newName);
  if (newEmail) m.email = std::move(*newEmail);
  if (newPhoneNum) m.phoneNum = std::move(newPhoneNum);
  if (newCountryCode) m.countryCode = std::move(newCountryCode);
  if (newGender) m.gender = std::move(newGender);
  if (newImage) m.image = std::move(newImage);
  return m;
}

// "Ann Mary Lee" gives "AL". A single word is handled apart because it is both first and last:
// "Ann" gives "A", not "AA".
QString UserModel::initials() const {
  const QStringList w = words(name);
  if (w.isEmpty()) return QStringLiteral("?");
  if (w.size() == 1) return firstLetterUpper(w.first());
  return firstLetterUpper(w.first()) + firstLetterUpper(w.last());
}

QString UserModel::firstName() const {
  const QStringList w = words(name);
  return w.isEmpty() ? QString() : w.first();
}

// "Ann  Mary Lee" gives "Mary Lee", so a middle name counts as part of the last name.
QString UserModel::lastName() const {
  const QStringList w = words(name);
  return w.size() < 2 ? QString() : w.mid(1).join(QLatin1Char(' '));
}
