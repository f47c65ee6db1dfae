/*
 * Maps each paper size to its stored name, its label, its description and its page measurements in
 * points. In every switch a4 breaks out to the final return, which also catches a value outside
 * the enum.
 */
#include "core/services/print_paper_size.h"

namespace {

// An inch is 72 points and 25.4 mm, so 1 mm is about 2.835 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

}  // namespace

QString paperSizeName(PrintPaperSize size) {
  switch (size) {
    case PrintPaperSize::thermal58: return QStringLiteral("thermal58");
    case PrintPaperSize::thermal80: return QStringLiteral("thermal80");
    case PrintPaperSize::letter: return QStringLiteral("letter");
    case PrintPaperSize::a4: break;
  }
  return QStringLiteral("a4");
}

std::optional<PrintPaperSize> paperSizeFromName(const QString& name) {
  for (PrintPaperSize size : kPrintPaperSizes) {
    // Searching through paperSizeName keeps both directions in step; "A4" matches nothing, as the
    // comparison is case-sensitive.
    if (paperSizeName(size) == name) return size;
  }
  return std::nullopt;
}

QString paperSizeLabel(PrintPaperSize size) {
  switch (size) {
    case PrintPaperSize::thermal58: return QStringLiteral("Thermal 58 mm");
    case PrintPaperSize::thermal80: return QStringLiteral("Thermal 80 mm");
    case PrintPaperSize::letter: return QStringLiteral("Letter");
    case PrintPaperSize::a4: break;
  }
  return QStringLiteral("A4");
}

QString paperSizeDescription(PrintPaperSize size) {
  switch (size) {
    case PrintPaperSize::thermal58: return QStringLiteral("58 mm × continuous");
    case PrintPaperSize::thermal80: return QStringLiteral("80 mm × continuous");
    case PrintPaperSize::letter: return QStringLiteral("216 × 279 mm");
    case PrintPaperSize::a4: break;
  }
  return QStringLiteral("210 × 297 mm");
}

PaperFormat paperFormat(PrintPaperSize size) {
  switch (size) {
    // 58 mm comes to about 164.4 points; the height of 0 is what makes isRoll true.
    case PrintPaperSize::thermal58: return {{58 * kPointsPerMm, 0}, 2 * kPointsPerMm};
    case PrintPaperSize::thermal80: return {{80 * kPointsPerMm, 0}, 3 * kPointsPerMm};
    // Already in points: 8.5 by 11 inches with a one-inch margin.
    case PrintPaperSize::letter: return {{612, 792}, 72};
    case PrintPaperSize::a4: break;
  }
  return {{210 * kPointsPerMm, 297 * kPointsPerMm}, 20 * kPointsPerMm};
}

bool isThermal(PrintPaperSize size) {
  return size == PrintPaperSize::thermal58 || size == PrintPaperSize::thermal80;
}
