#pragma once
// The typefaces documents print in, all bundled with the application: Plus Jakarta Sans
// (static Regular, Bold and Italic faces) for receipts and reports, and Liberation Sans,
// which has Helvetica's metrics, where a document is set in Helvetica. No document
// depends on a font installed on the machine.
#include "core/documents/document_node.h"

#include <QString>

namespace documents {

enum class Typeface { jakarta, helvetica };

// The family name a TextStyle gives for the typeface.
[[nodiscard]] QString familyOf(Typeface face);

// Makes sure the faces of the typeface are registered with the font database, from the
// application's resources. Throws DocumentError naming the face that could not be
// loaded, so the document that needs it fails rather than printing in another font.
// Call on the application's thread, before the layout moves to a worker.
void requireFonts(Typeface face);

// A regular style of the typeface at a size; bold and italic styles print in the
// typeface's own Bold and Italic faces.
[[nodiscard]] TextStyle style(Typeface face, double size, QColor color = Qt::black);

}  // namespace documents
