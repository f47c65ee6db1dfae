/*
 * Keeps the app's settings as one AppSettings value and mirrors it in the preference store. load()
 * fills the state once, during construction, taking defaults where a key is absent. The setters
 * each hand a small edit to change(), which copies the state, edits the copy, saves it and then
 * publishes it. resetAll() goes another way: it empties the store, removes the session tokens
 * through the service client and shows the defaults. load() and save() share the key names, so a
 * setting needs a line in both.
 */
#include "features/settings/providers/settings_provider.h"

#include "core/services/api_service.h"
#include "core/services/preferences.h"

#include <stdexcept>

// Building the notifier runs load(), which reads the key strings defined further down. Those are
// initialised after this object, so the provider must not be read during static initialisation.
const state::Provider<SettingsNotifier> settingsProvider{"settings", [](state::Ref& ref) {
                                                           return std::make_unique<SettingsNotifier>(
                                                               ref.read(apiServiceProvider));
                                                         }};

namespace {

namespace key {
// These names are the stored format. Renaming one leaves the old value unread under its former
// name, and load() then returns the default for that setting.
const QString bizName = QStringLiteral("biz_name");
const QString bizAddress = QStringLiteral("biz_address");
const QString bizPhone = QStringLiteral("biz_phone");
const QString bizEmail = QStringLiteral("biz_email");
const QString currencyCode = QStringLiteral("currency_code");
const QString currencySymbol = QStringLiteral("currency_symbol");
const QString taxRate = QStringLiteral("tax_rate");
const QString taxEnabled = QStringLiteral("tax_enabled");
const QString receiptHeader = QStringLiteral("receipt_header");
const QString receiptFooter = QStringLiteral("receipt_footer");
const QString receiptShowLogo = QStringLiteral("receipt_show_logo");
const QString receiptShowAddress = QStringLiteral("receipt_show_address");
const QString receiptShowPhone = QStringLiteral("receipt_show_phone");
const QString defaultDiscount = QStringLiteral("default_discount");
const QString lowStockAlerts = QStringLiteral("low_stock_alerts");
const QString barcodeScanner = QStringLiteral("barcode_scanner");
const QString pushNotifications = QStringLiteral("push_notifications");
const QString emailNotifications = QStringLiteral("email_notifications");
const QString biometricLock = QStringLiteral("biometric_lock");
const QString directPrint = QStringLiteral("direct_print");
const QString defaultPaperSize = QStringLiteral("default_paper_size");
const QString defaultPrinterName = QStringLiteral("default_printer_name");
}  // namespace key

// The session token names in the protected storage, as the service client keeps them.
const QString kAccessTokenName = QStringLiteral("access_token");
const QString kRefreshTokenName = QStringLiteral("refresh_token");

// setValue() and clear() may stay in memory, so sync() forces the write and status() then tells
// whether it worked. Without this check a failed write would pass unnoticed.
void commit(QSettings& settings) {
  settings.sync();
  if (settings.status() != QSettings::NoError) throw std::runtime_error("the preference store could not be written");
}

}  // namespace

// The base is initialised before m_api and before the object is complete, which works because
// load() is static and uses no member. `api` may be null; resetAll() then skips the tokens.
SettingsNotifier::SettingsNotifier(ApiService* api) : StateNotifier(load()), m_api(api) {}

AppSettings SettingsNotifier::load() {
  // A default-constructed value supplies the fallbacks, so the defaults stay defined in the model
  // alone.
  const AppSettings d;
  auto p = prefs::open();
  auto text = [&](const QString& k, const QString& fallback) { return p->value(k, fallback).toString(); };
  auto flag = [&](const QString& k, bool fallback) { return p->value(k, fallback).toBool(); };
  // The fallback covers an absent key only; a stored text that is no number reads as 0.
  auto number = [&](const QString& k, double fallback) { return p->value(k, fallback).toDouble(); };
  // Keeps "never stored" apart from "stored as empty": an absent key gives nullopt, an empty
  // stored text gives an engaged optional.
  auto optionalText = [&](const QString& k) -> std::optional<QString> {
    if (!p->contains(k)) return std::nullopt;
    return p->value(k).toString();
  };

  AppSettings s;
  // Filled by position, so the order here must follow the fields of BusinessInfo; swapping two
  // texts would still compile.
  s.businessInfo = BusinessInfo{text(key::bizName, d.businessInfo.name), text(key::bizAddress, d.businessInfo.address),
                                text(key::bizPhone, d.businessInfo.phone), text(key::bizEmail, d.businessInfo.email)};
  s.currencyCode = text(key::currencyCode, d.currencyCode);
  s.currencySymbol = text(key::currencySymbol, d.currencySymbol);
  s.taxRate = number(key::taxRate, d.taxRate);
  s.taxEnabled = flag(key::taxEnabled, d.taxEnabled);
  const ReceiptSettings& r = d.receiptSettings;
  // Also positional: two texts, then three flags in the order logo, address, phone.
  s.receiptSettings = ReceiptSettings{text(key::receiptHeader, r.header), text(key::receiptFooter, r.footer),
                                      flag(key::receiptShowLogo, r.showLogo), flag(key::receiptShowAddress, r.showAddress),
                                      flag(key::receiptShowPhone, r.showPhone)};
  s.defaultDiscount = number(key::defaultDiscount, d.defaultDiscount);
  s.lowStockAlerts = flag(key::lowStockAlerts, d.lowStockAlerts);
  s.barcodeScanner = flag(key::barcodeScanner, d.barcodeScanner);
  s.pushNotifications = flag(key::pushNotifications, d.pushNotifications);
  s.emailNotifications = flag(key::emailNotifications, d.emailNotifications);
  s.biometricLock = flag(key::biometricLock, d.biometricLock);
  s.directPrint = flag(key::directPrint, d.directPrint);
  s.defaultPaperSize = optionalText(key::defaultPaperSize);
  s.defaultPrinterName = optionalText(key::defaultPrinterName);
  return s;
}

void SettingsNotifier::save(const AppSettings& s) {
  auto p = prefs::open();
  p->setValue(key::bizName, s.businessInfo.name);
  p->setValue(key::bizAddress, s.businessInfo.address);
  p->setValue(key::bizPhone, s.businessInfo.phone);
  p->setValue(key::bizEmail, s.businessInfo.email);
  p->setValue(key::currencyCode, s.currencyCode);
  p->setValue(key::currencySymbol, s.currencySymbol);
  p->setValue(key::taxRate, s.taxRate);
  p->setValue(key::taxEnabled, s.taxEnabled);
  p->setValue(key::receiptHeader, s.receiptSettings.header);
  p->setValue(key::receiptFooter, s.receiptSettings.footer);
  p->setValue(key::receiptShowLogo, s.receiptSettings.showLogo);
  p->setValue(key::receiptShowAddress, s.receiptSettings.showAddress);
  p->setValue(key::receiptShowPhone, s.receiptSettings.showPhone);
  p->setValue(key::defaultDiscount, s.defaultDiscount);
  p->setValue(key::lowStockAlerts, s.lowStockAlerts);
  p->setValue(key::barcodeScanner, s.barcodeScanner);
  p->setValue(key::pushNotifications, s.pushNotifications);
  p->setValue(key::emailNotifications, s.emailNotifications);
  p->setValue(key::biometricLock, s.biometricLock);
  p->setValue(key::directPrint, s.directPrint);
  // An unset optional writes nothing, so load() keeps finding no key and returns nullopt again. A
  // key already stored is not removed here; resetAll() clears it with the rest.
  if (s.defaultPaperSize) p->setValue(key::defaultPaperSize, *s.defaultPaperSize);
  if (s.defaultPrinterName) p->setValue(key::defaultPrinterName, *s.defaultPrinterName);
  commit(*p);
}

// There is no co_await inside, so the whole edit, save and publish run before the caller gets the
// task. An exception from save() is kept in the task and reaches the caller when it is awaited.
QCoro::Task<void> SettingsNotifier::change(std::function<void(AppSettings&)> edit) {
  AppSettings next = state();
  edit(next);
  // Written first: a value the store refused is never shown as the setting.
  save(next);
  setState(std::move(next));
  co_return;
}

// Like the other setters this is a plain function returning the task of change(). The lambda
// captures by value, so it does not depend on the parameters, which end with this call. The record
// is replaced whole, so the caller fills all its fields.
QCoro::Task<void> SettingsNotifier::updateBusinessInfo(BusinessInfo info) {
  return change([=](AppSettings& s) { s.businessInfo = info; });
}
// Code and symbol change in one edit, so they are saved and published together and no listener
// sees a new code beside the old symbol.
QCoro::Task<void> SettingsNotifier::setCurrency(QString code, QString symbol) {
  return change([=](AppSettings& s) {
    s.currencyCode = code;
    s.currencySymbol = symbol;
  });
}
// The number is stored as passed, with no range check here: 16 is written as 16, not 0.16.
QCoro::Task<void> SettingsNotifier::setTaxRate(double percent) {
  return change([=](AppSettings& s) { s.taxRate = percent; });
}
QCoro::Task<void> SettingsNotifier::setTaxEnabled(bool enabled) {
  return change([=](AppSettings& s) { s.taxEnabled = enabled; });
}
// Replaces all five receipt fields; to change one, start from a copy of the current settings.
QCoro::Task<void> SettingsNotifier::updateReceiptSettings(ReceiptSettings settings) {
  return change([=](AppSettings& s) { s.receiptSettings = settings; });
}
QCoro::Task<void> SettingsNotifier::setDefaultDiscount(double percent) {
  return change([=](AppSettings& s) { s.defaultDiscount = percent; });
}
QCoro::Task<void> SettingsNotifier::setLowStockAlerts(bool enabled) {
  return change([=](AppSettings& s) { s.lowStockAlerts = enabled; });
}
QCoro::Task<void> SettingsNotifier::setBarcodeScanner(bool enabled) {
  return change([=](AppSettings& s) { s.barcodeScanner = enabled; });
}
QCoro::Task<void> SettingsNotifier::setPushNotifications(bool enabled) {
  return change([=](AppSettings& s) { s.pushNotifications = enabled; });
}
QCoro::Task<void> SettingsNotifier::setEmailNotifications(bool enabled) {
  return change([=](AppSettings& s) { s.emailNotifications = enabled; });
}
QCoro::Task<void> SettingsNotifier::setBiometricLock(bool enabled) {
  return change([=](AppSettings& s) { s.biometricLock = enabled; });
}
QCoro::Task<void> SettingsNotifier::setDirectPrint(bool enabled) {
  return change([=](AppSettings& s) { s.directPrint = enabled; });
}
// Assigning the text engages the optional even when it is empty, so this setter cannot bring back
// the unset state.
QCoro::Task<void> SettingsNotifier::setDefaultPaperSize(QString paperSize) {
  return change([=](AppSettings& s) { s.defaultPaperSize = paperSize; });
}
QCoro::Task<void> SettingsNotifier::setDefaultPrinterName(QString printerName) {
  return change([=](AppSettings& s) { s.defaultPrinterName = printerName; });
}

QCoro::Task<void> SettingsNotifier::resetAll() {
  // Taken before the first suspension, while this object surely exists, to tell later whether it
  // still does.
  auto alive = guard();
  {
    // Clearing comes first: if commit() throws, the tokens and the shown state are untouched. The
    // block also releases the store handle before the first suspension.
    auto p = prefs::open();
    p->clear();
    commit(*p);
  }
  // The tokens go even when one removal fails; the defaults show either way, and the
  // caller still learns of the failure.
  std::exception_ptr failure;
  if (m_api) {
    for (const QString& name : {kAccessTokenName, kRefreshTokenName}) {
      try {
        co_await m_api->secrets().remove(name);
      } catch (...) {
        // Keeps the first error only: if both removals fail, the caller gets the one for the
        // access token.
        if (!failure) failure = std::current_exception();
      }
      // The notifier may have been destroyed during the wait, so neither m_api nor the state may
      // be touched before this check.
      if (!alive) co_return;
    }
  }
  // Must precede the rethrow, which leaves the coroutine.
  setState(AppSettings{});
  if (failure) std::rethrow_exception(failure);
}
