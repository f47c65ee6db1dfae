#pragma once
// The display forms of money, dates and percentages, the same in every screen and
// document: always en_US, whatever the machine's locale.
#include <QDateTime>
#include <QString>

class Formatters {
 public:
  Formatters() = delete;

  // "KSh 1,234.50", "-KSh 1,234.50".
  [[nodiscard]] static QString currency(double amount);
  // "KSh 950", "KSh 1.23K", "KSh 45.7M", "KSh 12K", then B and T.
  [[nodiscard]] static QString compactCurrency(double amount);
  // "05 Mar 2024".
  [[nodiscard]] static QString date(const QDateTime& at);
  // "05 Mar 2024, 14:07".
  [[nodiscard]] static QString dateTime(const QDateTime& at);
  // "05/03/24".
  [[nodiscard]] static QString shortDate(const QDateTime& at);
  // 12.345 -> "12.3%", 7 -> "7.0%".
  [[nodiscard]] static QString percent(double value);
  // "Today", "Yesterday", "3 days ago", "2 weeks ago", or the date from 30 days on; the
  // days are whole 24-hour periods up to now.
  [[nodiscard]] static QString relativeDate(const QDateTime& at);
};
