#pragma once
// The local settings: business identity, currency, tax, receipt layout, default
// discount, feature switches, biometric lock and printing defaults, held as one
// immutable AppSettings by SettingsNotifier and written to the preference store.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ApiService;

struct BusinessInfo {
  QString name = QStringLiteral("Varnok Business");
  QString address;
  QString phone;
  QString email;

  bool operator==(const BusinessInfo&) const = default;
};

struct ReceiptSettings {
  QString header;
  QString footer = QStringLiteral("Thank you for your business!");
  bool showLogo = true;
  bool showAddress = true;
  bool showPhone = true;

  // Fields left empty keep their value: `r.copyWith({.footer = "Asante"})`.
  struct Changes {
    std::optional<QString> header{};
    std::optional<QString> footer{};
    std::optional<bool> showLogo{};
    std::optional<bool> showAddress{};
    std::optional<bool> showPhone{};
  };
  [[nodiscard]] ReceiptSettings copyWith(const Changes& c) const;

  bool operator==(const ReceiptSettings&) const = default;
};

struct AppSettings {
  BusinessInfo businessInfo;
  QString currencyCode = QStringLiteral("KES");
  QString currencySymbol = QStringLiteral("KSh");
  double taxRate = 0;  // percent: 16 means 16 %
  bool taxEnabled = false;
  ReceiptSettings receiptSettings;
  double defaultDiscount = 0;  // percent
  bool lowStockAlerts = true;
  bool barcodeScanner = false;
  bool pushNotifications = true;
  bool emailNotifications = false;
  bool biometricLock = false;
  bool directPrint = false;
  std::optional<QString> defaultPaperSize;  // "a4", "thermal58", "thermal80" or "letter"
  std::optional<QString> defaultPrinterName;

  // Fields left empty keep their value, so no field goes back to none through it.
  struct Changes {
    std::optional<BusinessInfo> businessInfo{};
    std::optional<QString> currencyCode{};
    std::optional<QString> currencySymbol{};
    std::optional<double> taxRate{};
    std::optional<bool> taxEnabled{};
    std::optional<ReceiptSettings> receiptSettings{};
    std::optional<double> defaultDiscount{};
    std::optional<bool> lowStockAlerts{};
    std::optional<bool> barcodeScanner{};
    std::optional<bool> pushNotifications{};
    std::optional<bool> emailNotifications{};
    std::optional<bool> biometricLock{};
    std::optional<bool> directPrint{};
    std::optional<QString> defaultPaperSize{};
    std::optional<QString> defaultPrinterName{};
  };
  [[nodiscard]] AppSettings copyWith(const Changes& c) const;

  bool operator==(const AppSettings&) const = default;
};

class SettingsNotifier : public state::StateNotifier<AppSettings> {
  Q_OBJECT
 public:
  // Loads the stored settings at once (the store answers synchronously), so readers see
  // the defaults only where nothing is stored. `api` holds the protected storage that
  // resetAll empties of the session tokens.
  explicit SettingsNotifier(ApiService* api);

  // Each changes the state at once, then writes every key; it throws when the
  // preference store cannot be written.
  [[nodiscard]] QCoro::Task<void> updateBusinessInfo(BusinessInfo info);
  [[nodiscard]] QCoro::Task<void> setCurrency(QString code, QString symbol);
  [[nodiscard]] QCoro::Task<void> setTaxRate(double percent);
  [[nodiscard]] QCoro::Task<void> setTaxEnabled(bool enabled);
  [[nodiscard]] QCoro::Task<void> updateReceiptSettings(ReceiptSettings settings);
  [[nodiscard]] QCoro::Task<void> setDefaultDiscount(double percent);
  [[nodiscard]] QCoro::Task<void> setLowStockAlerts(bool enabled);
  [[nodiscard]] QCoro::Task<void> setBarcodeScanner(bool enabled);
  [[nodiscard]] QCoro::Task<void> setPushNotifications(bool enabled);
  [[nodiscard]] QCoro::Task<void> setEmailNotifications(bool enabled);
  [[nodiscard]] QCoro::Task<void> setBiometricLock(bool enabled);
  [[nodiscard]] QCoro::Task<void> setDirectPrint(bool enabled);
  [[nodiscard]] QCoro::Task<void> setDefaultPaperSize(QString paperSize);
  [[nodiscard]] QCoro::Task<void> setDefaultPrinterName(QString printerName);

  // Empties the whole preference store (settings, theme, stored user record, PIN, open
  // tabs) and removes the session tokens from the protected storage, then shows the
  // defaults without saving them. The signed-in user stays in memory until the next start.
  [[nodiscard]] QCoro::Task<void> resetAll();

  [[nodiscard]] static AppSettings load();

 private:
  // Changes the state at once (copy, change, publish), then writes every key.
  [[nodiscard]] QCoro::Task<void> change(std::function<void(AppSettings&)> edit);
  void save();

  ApiService* m_api;  // Not owned.
};

extern const state::Provider<SettingsNotifier> settingsProvider;
