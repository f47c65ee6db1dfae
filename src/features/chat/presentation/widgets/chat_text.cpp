#include "features/chat/presentation/widgets/chat_text.h"

#include <QLocale>

namespace chattext {

QString dayLabel(const QDate& day, const QDate& today) {
  if (day == today) return QStringLiteral("Today");
  if (day == today.addDays(-1)) return QStringLiteral("Yesterday");
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMMM d, yyyy"));
}

QString timeText(const QDateTime& at) {
  return QLocale(QLocale::English, QLocale::UnitedStates).toString(at, QStringLiteral("hh:mm AP"));
}

QString initial(const QString& name, const QString& fallback) {
  if (name.isEmpty()) return fallback;
  const qsizetype length = name.size() >= 2 && name.at(0).isHighSurrogate() && name.at(1).isLowSurrogate() ? 2 : 1;
  return name.left(length).toUpper();
}

}  // namespace chattext
