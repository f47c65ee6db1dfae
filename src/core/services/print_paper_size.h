#pragma once
// The paper sizes receipts, statements and reports are laid out for. A value's name
// ("a4", "thermal58", "thermal80", "letter") is what the settings store keeps as the
// default paper size and what PDF file names carry.
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

enum class PrintPaperSize { a4, thermal58, thermal80, letter };

// Every size, in the order the print dialog and the printer setup list them.
inline constexpr std::array<PrintPaperSize, 4> kPrintPaperSizes = {
    PrintPaperSize::a4, PrintPaperSize::thermal58, PrintPaperSize::thermal80, PrintPaperSize::letter};

// A page format in points (1/72 inch). A thermal roll has no height of its own: its page
// is as tall as its content.
struct PaperFormat {
  QSizeF size;  // height 0 for a roll
  double margin;  // the format's own margin, the same on every side

  [[nodiscard]] bool isRoll() const { return size.height() <= 0; }
  [[nodiscard]] QMarginsF margins() const { return {margin, margin, margin, margin}; }
};

[[nodiscard]] QString paperSizeName(PrintPaperSize size);
// The size whose name is exactly `name`; none for any other spelling or case.
[[nodiscard]] std::optional<PrintPaperSize> paperSizeFromName(const QString& name);
// "A4", "Thermal 58 mm", "Thermal 80 mm", "Letter".
[[nodiscard]] QString paperSizeLabel(PrintPaperSize size);
// "210 × 297 mm", "58 mm × continuous", "80 mm × continuous", "216 × 279 mm".
[[nodiscard]] QString paperSizeDescription(PrintPaperSize size);
[[nodiscard]] PaperFormat paperFormat(PrintPaperSize size);
[[nodiscard]] bool isThermal(PrintPaperSize size);
