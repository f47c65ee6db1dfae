/*
 * Ties each typeface to its bundled font files and its family name, so that requireFonts can check
 * both and style can build on that name.
 */
#include "core/documents/document_fonts.h"

#include "core/theme/app_fonts.h"

#include <QFontDatabase>

namespace documents {
namespace {

QStringList facesOf(Typeface face) {
  if (face == Typeface::helvetica) return {AppFonts::pdfRegular, AppFonts::pdfBold};
  return {AppFonts::textRegular, AppFonts::textBold, AppFonts::textItalic};
}

}  // namespace

QString familyOf(Typeface face) {
  return face == Typeface::helvetica ? QStringLiteral("Liberation Sans") : QStringLiteral("Plus Jakarta Sans");
}

void requireFonts(Typeface face) {
  const QStringList failed = AppFonts::load();
  for (const QString& file : facesOf(face)) {
    // A failed file of the other typeface is passed over, so it can't stop this document.
    if (failed.contains(file)) throw DocumentError(QStringLiteral("Font not loaded: %1").arg(file).toStdString());
  }
  // Qt silently substitutes another font for a family it doesn't know, so the name is checked too.
  if (!QFontDatabase::families().contains(familyOf(face))) {
    throw DocumentError(QStringLiteral("Font family not available: %1").arg(familyOf(face)).toStdString());
  }
}

TextStyle style(Typeface face, double size, QColor color) {
  return TextStyle{.family = familyOf(face), .size = size, .color = color};
}

}  // namespace documents
