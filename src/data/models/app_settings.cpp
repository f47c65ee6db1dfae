/*
 * Builds changed copies of settings: copyWith copies the whole object, then overwrites only the
 * fields that its Changes supplies, leaving the original untouched.
 */
#include "data/models/app_settings.h"

namespace {

template <class T>
void take(T& field, const std::optional<T>& given) {
  // Tests presence, not truth: a given false still overwrites, so taxEnabled can go from true to
  // false.
  if (given) field = *given;
}

}  // namespace

ReceiptSettings ReceiptSettings::copyWith(const Changes& c) const {
  ReceiptSettings r = *this;
  take(r.header, c.header);
  take(r.footer, c.footer);
  take(r.showLogo, c.showLogo);
  take(r.showAddress, c.showAddress);
  take(r.showPhone, c.showPhone);
  return r;
}

AppSettings AppSettings::copyWith(const Changes& c) const {
  AppSettings s = *this;
  take(s.businessInfo, c.businessInfo);
  take(s.currencyCode, c.currencyCode);
  take(s.currencySymbol, c.currencySymbol);
  take(s.taxRate, c.taxRate);
  take(s.taxEnabled, c.taxEnabled);
  take(s.receiptSettings, c.receiptSettings);
  take(s.defaultDiscount, c.defaultDiscount);
  take(s.lowStockAlerts, c.lowStockAlerts);
  take(s.barcodeScanner, c.barcodeScanner);
  take(s.pushNotifications, c.pushNotifications);
  take(s.emailNotifications, c.emailNotifications);
  take(s.biometricLock, c.biometricLock);
  take(s.directPrint, c.directPrint);
  // An unset change keeps the old value here too, so a copy can replace the paper size but not
  // unset it.
  if (c.defaultPaperSize) s.defaultPaperSize = c.defaultPaperSize;
  if (c.defaultPrinterName) s.defaultPrinterName = c.defaultPrinterName;
  return s;
}
