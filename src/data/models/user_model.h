#pragma once
// The service's profile of a user: identity, contact data, verification and terms, loan
// and guarantor figures. The JSON key of each field is its name, and exactly these 31
// keys are read and written; anything else in the service's user object (a password
// hash, say) is neither kept nor sent back.
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json.h"

class UserModel {
 public:
  // Every field at its default, with both time stamps now.
  UserModel();

  QString id;
  QString name;
  QString email;
  std::optional<QString> phoneNum;     // the dial digits in front, no "+"
  std::optional<QString> countryCode;  // "+" and the dial digits
  std::optional<QString> gender;
  std::optional<QString> image;     // picture address
  std::optional<QString> photoUrl;  // picture address
  std::optional<QString> role;
  std::optional<QString> accountNumber;
  bool isSelected = false;
  std::optional<Json> reviews;  // a JSON object
  double averageRating = 0;
  qint64 totalReviews = 0;
  bool isKYCVerified = false;
  QString kycStatus = QStringLiteral("none");
  bool termsAccepted = false;
  qint64 termsAcceptedTimestamp = 0;
  QString termsVersion;
  qint64 timestamp = 0;
  double borrowerRating = 0;
  QString borrowerRatingLevel;
  qint64 totalLoans = 0;
  qint64 completedLoans = 0;
  qint64 defaultedLoans = 0;
  double onTimeRepaymentRate = 0;
  std::optional<QString> currentFCMToken;
  bool isGuarantor = false;
  double guarantorRating = 0;
  QDateTime createdAt;
  QDateTime updatedAt;

  // Throws TypeError for a non-object or a value of the wrong kind: text where a
  // boolean is expected, a fraction where only integers go, a date that is not ISO 8601.
  [[nodiscard]] static UserModel fromJson(const Json& object);
  // The 31 keys in order; time stamps as ISO 8601 text in UTC, absent values as null.
  [[nodiscard]] Json toJson() const;

  // A profile made from the session alone because the service gave none. It stands in
  // for display only: saving it would blank the service's verification, terms and loan
  // fields, so the repository refuses to send it.
  [[nodiscard]] static UserModel madeFromSession(QString id, QString name, QString email);
  [[nodiscard]] bool isMadeFromSession() const { return m_madeFromSession; }

  // A value not given (none) keeps the current one. The copy keeps the session mark.
  [[nodiscard]] UserModel copyWith(QString newName, std::optional<QString> newEmail = std::nullopt,
                                   std::optional<QString> newPhoneNum = std::nullopt,
                                   std::optional<QString> newCountryCode = std::nullopt,
                                   std::optional<QString> newGender = std::nullopt,
                                   std::optional<QString> newImage = std::nullopt) const;

  // "?" for a blank name; else the first letter of the first and of the last word.
  [[nodiscard]] QString initials() const;
  [[nodiscard]] QString firstName() const;
  // The words after the first, joined by single blanks; "" for a one-word name.
  [[nodiscard]] QString lastName() const;

 private:
  bool m_madeFromSession = false;
};
