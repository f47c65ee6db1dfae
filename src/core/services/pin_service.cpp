/*
 * Keeps a PIN's digest and a flag as two entries of the preference store, each method opening the
 * store anew. Checking a PIN looks at the digest alone, while asking whether one is set reads only
 * the flag, so writers must update both.
 */
#include "core/services/pin_service.h"

#include "core/services/preferences.h"

#include <QCryptographicHash>

#include <stdexcept>

namespace {

const QString kPinHashKey = QStringLiteral("user_pin_hash");
const QString kPinIsSetKey = QStringLiteral("pin_is_set");

// Written at once, so that a digest never waits in memory behind a flag already on disk.
void commit(QSettings& settings) {
  // setValue and remove change memory first; sync writes the changes out, so the status is read
  // after it.
  settings.sync();
  if (settings.status() != QSettings::NoError) throw std::runtime_error("the preference store could not be written");
}

}  // namespace

QString PinService::hashPin(const QString& pin) {
  return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<void> PinService::setPin(QString pin) {
  auto settings = prefs::open();
  settings->setValue(kPinHashKey, hashPin(pin));
  // A failure here throws before the flag is touched.
  commit(*settings);
  settings->setValue(kPinIsSetKey, true);
  commit(*settings);
  co_return;
}

QCoro::Task<bool> PinService::validatePin(QString pin) {
  auto settings = prefs::open();
  if (!settings->contains(kPinHashKey)) co_return false;
  co_return settings->value(kPinHashKey).toString() == hashPin(pin);
}

QCoro::Task<bool> PinService::isPinSet() {
  auto settings = prefs::open();
  co_return settings->value(kPinIsSetKey, false).toBool();
}

QCoro::Task<void> PinService::clearPin() {
  auto settings = prefs::open();
  settings->remove(kPinHashKey);
  commit(*settings);
  settings->setValue(kPinIsSetKey, false);
  commit(*settings);
  co_return;
}
