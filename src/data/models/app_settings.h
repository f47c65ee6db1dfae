#pragma once
// The local settings as one immutable value: business identity, currency, tax, receipt
// layout, default discount, feature switches, biometric lock and printing defaults.
// SettingsNotifier (features/settings) holds it and writes it to the preference store;
// the printing service and the cart read it.
#include <QString>

#include <optional>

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
