#pragma once
// The service's address and key from the environment file, and the path of every
// group-scoped and user resource. Ids go into a path percent-encoded, one segment each,
// so an id holding "/", "?" or "#" can never point a request somewhere else.
#include <QString>

#include <stdexcept>

// The environment file was never loaded (missing, empty or unreadable). Its text
// mentions an exception on purpose, so that friendlyError falls back to the caller's
// sentence instead of showing it.
struct NotInitialisedError : std::runtime_error {
  NotInitialisedError() : std::runtime_error("NotInitialisedException: the environment file was not loaded") {}
};

class ApiConstants {
 public:
  // Loads the file named by VARNOK_ENV_FILE when that is set, else the ".env" resource.
  // Never throws; gives whether a file was loaded. Each load replaces the previous one.
  static bool loadEnvironment();
  static bool loadEnvironmentFrom(const QString& path);
  [[nodiscard]] static bool environmentLoaded();

  // Both throw NotInitialisedError while no environment file is loaded.
  [[nodiscard]] static QString baseUrl();
  [[nodiscard]] static QString apiKey();
  // Empty when the file gives none or none is loaded.
  [[nodiscard]] static QString updateManifestUrl();
  // A PEM file of certificates the update requests trust besides the system's (a local
  // update host to try the update with); empty when the file gives none.
  [[nodiscard]] static QString updateCaCertificatesFile();
  // The business's M-Pesa Pay Bill number that the payment sheet shows: the file's
  // MPESA_PAYBILL_NUMBER, else the operator's test short code.
  [[nodiscard]] static QString paybillNumber();

  // The resources outside a group: signing in, the groups list, photos and M-Pesa.
  [[nodiscard]] static QString authLogin();
  [[nodiscard]] static QString authRefresh();
  [[nodiscard]] static QString authResetPassword();
  [[nodiscard]] static QString groups();
  [[nodiscard]] static QString photosUpload();
  [[nodiscard]] static QString mpesaStkPush();
  [[nodiscard]] static QString mpesaStkQuery();
  [[nodiscard]] static QString mpesaPaybillQuery();

  [[nodiscard]] static QString group(const QString& groupId);
  [[nodiscard]] static QString products(const QString& groupId);
  [[nodiscard]] static QString product(const QString& groupId, const QString& productId);
  [[nodiscard]] static QString adjustStock(const QString& groupId, const QString& productId);
  [[nodiscard]] static QString sales(const QString& groupId);
  [[nodiscard]] static QString markSalePaid(const QString& groupId, const QString& saleId);
  [[nodiscard]] static QString customers(const QString& groupId);
  [[nodiscard]] static QString customer(const QString& groupId, const QString& customerId);
  [[nodiscard]] static QString customerPayment(const QString& groupId, const QString& customerId);
  [[nodiscard]] static QString expenses(const QString& groupId);
  [[nodiscard]] static QString expense(const QString& groupId, const QString& expenseId);
  [[nodiscard]] static QString income(const QString& groupId);
  [[nodiscard]] static QString incomeEntry(const QString& groupId, const QString& incomeId);
  [[nodiscard]] static QString stockIn(const QString& groupId);
  [[nodiscard]] static QString stockOut(const QString& groupId);
  [[nodiscard]] static QString salesReport(const QString& groupId);
  [[nodiscard]] static QString stockReport(const QString& groupId);
  [[nodiscard]] static QString dashboard(const QString& groupId);
  [[nodiscard]] static QString messages(const QString& groupId);
  [[nodiscard]] static QString pollVote(const QString& groupId, const QString& messageId);
  [[nodiscard]] static QString messageReact(const QString& groupId, const QString& messageId);
  [[nodiscard]] static QString guarantorMessageAction(const QString& groupId, const QString& messageId);
  [[nodiscard]] static QString loanMessageAction(const QString& groupId, const QString& messageId);
  [[nodiscard]] static QString groupAccounts(const QString& groupId);
  [[nodiscard]] static QString groupSettings(const QString& groupId);
  [[nodiscard]] static QString groupMembers(const QString& groupId);
  [[nodiscard]] static QString removeMember(const QString& groupId, const QString& userId);
  [[nodiscard]] static QString memberRole(const QString& groupId, const QString& userId);
  [[nodiscard]] static QString user(const QString& userId);
};
