#pragma once
// The names receipts are headed and filed by, shared by the receipt documents, direct
// printing, the print dialog and the report preview.
#include <QString>

#include <optional>

namespace receiptnames {

// The first 8 characters of the sale's id (the whole id when shorter), upper-cased.
[[nodiscard]] QString receiptNo(const QString& saleId);

// A file-name slug: trimmed, lower-cased, every run of characters other than a to z and
// 0 to 9 made one "_", underscores at both ends removed; `fallback` when nothing is left.
[[nodiscard]] QString slug(const QString& text, const QString& fallback);
// The receipts' slug, "varnok" when nothing is left.
[[nodiscard]] QString safeName(const QString& text);

// The group name, trimmed, when it holds more than blanks; else the business name.
[[nodiscard]] QString headingName(const std::optional<QString>& groupName, const QString& businessName);

// A printer that makes files rather than paper: its name holds "pdf" or "xps" in any case.
[[nodiscard]] bool isPdfOrXpsPrinter(const QString& printerName);

}  // namespace receiptnames
