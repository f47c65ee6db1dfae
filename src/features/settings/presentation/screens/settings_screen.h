#pragma once
// The settings hub, the shell's "Settings" entry: the business header and nine sections
// of entries, then "Sign Out". It edits nothing itself: the switches and the theme choice
// call the setters of the settings and theme stores, every other entry opens its page.
//
// The long actions keep a flag each, so they never run twice at once: the biometric
// switch (PIN, platform support, a verification, then the setting) and the manual update
// check (which stays busy while the update dialog it opened is up). Work that ends after
// the page has gone changes nothing and shows nothing.
//
// Decisions of our own:
//   * A setting that could not be written shows its stored value again and a red
//     message, rather than a switch in a state nothing holds.
//   * "Reset" waits for the reset and says "All settings have been reset" only when it
//     succeeded; its question says what it resets (this computer's settings) and what
//     stays (the service's records). The PIN entry is read again afterwards, since the
//     reset removes the PIN.
//   * "Sign Out" takes the window's navigator before it waits: the gate drops the shell,
//     and this page with it, as soon as the session ends.
#include "core/services/pin_service.h"
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class BusyIndicator;
class QComboBox;
class QFrame;
class QLabel;
class QVBoxLayout;
class SettingsTile;
class ToggleSwitch;

class SettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit SettingsScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  inline static const QString kResetQuestion = QStringLiteral(
      "This resets every setting on this computer to its default: the business details, tax, discount, receipt "
      "layout, switches, PIN and theme. Your products, sales, customers and expenses are kept by the service and "
      "are not deleted. You will be asked to sign in again the next time Varnok starts.");
  inline static const QString kResetFailed = QStringLiteral("Could not reset all settings. Please try again.");
  inline static const QString kSaveFailed = QStringLiteral("The setting could not be saved. Please try again.");
  inline static const QString kSignOutFailed = QStringLiteral("Could not sign out. Please try again.");
  inline static const QString kUpdateCheckFailed =
      QStringLiteral("Could not check for updates. Please confirm you are online and try again.");

  // The flags of the two long actions, for tests.
  [[nodiscard]] bool biometricBusy() const { return m_biometricBusy; }
  [[nodiscard]] bool checkingForUpdates() const { return m_checkingForUpdates; }

 private:
  void buildHeader(QVBoxLayout* column);
  // A tile in the card being built (m_tileCard), or in the screen.
  SettingsTile* tile(char32_t icon, const QString& title, const QString& subtitle, const QString& name);
  // A tile whose switch stores one setting through `store`.
  SettingsTile* switchTile(char32_t icon, const QString& title, const QString& subtitle, const QString& name,
                           ToggleSwitch*& toggle, std::function<QCoro::Task<void>(bool)> store);
  void render();
  void showFailure(const QString& text);

  [[nodiscard]] QCoro::Task<void> checkPinStatus();
  // Pushes the page `make` builds, then reads the PIN state again once it has closed.
  [[nodiscard]] QCoro::Task<void> navigate(std::function<QWidget*()> make);
  [[nodiscard]] QCoro::Task<void> openProfile();
  [[nodiscard]] QCoro::Task<void> storeSwitch(std::function<QCoro::Task<void>(bool)> store, bool on);
  [[nodiscard]] QCoro::Task<void> toggleBiometricLock(bool on);
  [[nodiscard]] QCoro::Task<void> checkForUpdatesManually();
  [[nodiscard]] QCoro::Task<void> showResetDialog();
  [[nodiscard]] QCoro::Task<void> showSignOutDialog();

  state::ProviderContainer& m_container;  // Not owned; outlives the page.
  PinService m_pinService;
  bool m_pinSet = false;
  bool m_biometricBusy = false;
  bool m_checkingForUpdates = false;
  QString m_versionText;  // "Installed v..." once read, else empty

  state::ProviderSubscription m_settings;
  state::ProviderSubscription m_theme;

  QFrame* m_tileCard = nullptr;  // while the screen is built: the card tile() makes tiles in
  QLabel* m_businessName;
  SettingsTile* m_profile;
  SettingsTile* m_themeTile;
  QComboBox* m_themeChoice;
  SettingsTile* m_businessInfo;
  SettingsTile* m_currency;
  SettingsTile* m_tax;
  SettingsTile* m_discount;
  ToggleSwitch* m_lowStockAlerts = nullptr;
  ToggleSwitch* m_barcodeScanner = nullptr;
  ToggleSwitch* m_pushNotifications = nullptr;
  ToggleSwitch* m_emailNotifications = nullptr;
  SettingsTile* m_pin;
  ToggleSwitch* m_biometricLock;
  BusyIndicator* m_biometricSpinner;
  SettingsTile* m_appVersion;
  SettingsTile* m_checkForUpdates;
  BusyIndicator* m_updateSpinner;
};
