#pragma once
// The local unlock PIN: kept in the preference store as a digest only ("user_pin_hash",
// the SHA-256 of the PIN's UTF-8 bytes in lower-case hex), with the flag "pin_is_set".
// Every user makes its own instance; all of them work on the same two entries. The
// format, rules and retries of a PIN belong to the pages that ask for it.
#include <QCoroTask>
#include <QString>

class PinService {
 public:
  // Each throws std::runtime_error when the preference store cannot be written.
  [[nodiscard]] QCoro::Task<void> setPin(QString pin);
  [[nodiscard]] QCoro::Task<bool> validatePin(QString pin);
  [[nodiscard]] QCoro::Task<bool> isPinSet();
  [[nodiscard]] QCoro::Task<void> clearPin();

 private:
  [[nodiscard]] static QString hashPin(const QString& pin);
};
