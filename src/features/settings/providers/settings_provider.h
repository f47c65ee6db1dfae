#pragma once
// The local settings (AppSettings, data/models/app_settings.h), held by SettingsNotifier
// and written to the preference store.
#include "core/state/provider.h"
#include "data/models/app_settings.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class ApiService;

class SettingsNotifier : public state::StateNotifier<AppSettings> {
  Q_OBJECT
 public:
  // Loads the stored settings at once (the store answers synchronously), so readers see
  // the defaults only where nothing is stored. `api` holds the protected storage that
  // resetAll empties of the session tokens.
  explicit SettingsNotifier(ApiService* api);

  // Each writes every key with the change, then shows it, at once (the store answers
  // synchronously). When the preference store cannot be written it throws and the state
  // stays as it was.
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
  // Copies the state, changes the copy, writes every key of it, then publishes it.
  [[nodiscard]] QCoro::Task<void> change(std::function<void(AppSettings&)> edit);
  static void save(const AppSettings& settings);

  ApiService* m_api;  // Not owned.
};

extern const state::Provider<SettingsNotifier> settingsProvider;
