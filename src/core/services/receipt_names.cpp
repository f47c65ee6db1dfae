/*
 * Plain string helpers with no shared state: each result depends on the arguments alone, and
 * safeName is slug with a fixed fallback.
 */
#include "core/services/receipt_names.h"

namespace receiptnames {

QString receiptNo(const QString& saleId) { return saleId.left(8).toUpper(); }

QString slug(const QString& text, const QString& fallback) {
  const QString lower = text.trimmed().toLower();
  QString out;
  out.reserve(lower.size());
  bool inRun = false;
  for (QChar c : lower) {
    // Only ASCII letters and digits pass, so an accented letter counts as a separator: "Café No.
    // 5" becomes "caf_no_5".
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += u'_';
      inRun = true;
    }
  }
  qsizetype start = 0;
  qsizetype end = out.size();
  while (start < end && out[start] == u'_') ++start;
  while (end > start && out[end - 1] == u'_') --end;
  out = out.mid(start, end - start);
  // The fallback is returned exactly as given, without being slugged itself.
  return out.isEmpty() ? fallback : out;
}

QString safeName(const QString& text) { return slug(text, QStringLiteral("varnok")); }

QString headingName(const std::optional<QString>& groupName, const QString& businessName) {
  if (groupName) {
    const QString trimmed = groupName->trimmed();
    if (!trimmed.isEmpty()) return trimmed;
  }
  return businessName;
}

bool isPdfOrXpsPrinter(const QString& printerName) {
  const QString lower = printerName.toLower();
  return lower.contains(QStringLiteral("pdf")) || lower.contains(QStringLiteral("xps"));
}

}  // namespace receiptnames
