#pragma once
// The fonts embedded as Qt resources (made at set-up time by scripts/fonts/build-fonts):
// the text family "PlusJakartaSans", the line-icon font, the three Material icon styles,
// and Liberation Sans for PDF documents; and the colour emoji font that the text family
// falls back to (Noto Color Emoji, from the system's font folder).
#include <QFont>
#include <QString>
#include <QStringList>

namespace AppFonts {

// The family name screens and style sheets use. The font files call themselves
// "Plus Jakarta Sans"; load() maps this name onto them.
inline const QString family = QStringLiteral("PlusJakartaSans");
inline const QString lineIconFamily = QStringLiteral("LineIcons");
inline const QString materialFamily = QStringLiteral("Material Icons");
inline const QString materialRoundFamily = QStringLiteral("Material Icons Round");
inline const QString materialOutlinedFamily = QStringLiteral("Material Icons Outlined");
inline const QString emojiFamily = QStringLiteral("Noto Color Emoji");

// Resource paths of the PDF font faces and the Material code-point list ("name hex" lines).
inline const QString pdfRegular = QStringLiteral(":/fonts/LiberationSans-Regular.ttf");
inline const QString pdfBold = QStringLiteral(":/fonts/LiberationSans-Bold.ttf");
inline const QString pdfItalic = QStringLiteral(":/fonts/LiberationSans-Italic.ttf");
inline const QString pdfBoldItalic = QStringLiteral(":/fonts/LiberationSans-BoldItalic.ttf");
inline const QString textRegular = QStringLiteral(":/fonts/PlusJakartaSans-Regular.ttf");
inline const QString textBold = QStringLiteral(":/fonts/PlusJakartaSans-Bold.ttf");
inline const QString textItalic = QStringLiteral(":/fonts/PlusJakartaSans-Italic.ttf");
inline const QString materialCodePoints = QStringLiteral(":/fonts/material-icons.codepoints");

// Registers every font once (later calls only report). Returns the files that could not
// be loaded; empty when all loaded. Never throws; a missing font is written to the
// developer log and its glyphs draw nothing.
QStringList load();
// Start-up only, in this order. warmUp(), before the QApplication is made, starts a thread
// that reads fontconfig's configuration and caches while Qt starts; startFirstPage(), once
// the application is made, lets that thread register what the first page draws and fill
// the font database, while the event loop reads the environment and the session.
// loadFirstPage() then waits for it, and must come before any text is measured or drawn:
// a face registered after that would not be the one the first frame drew.
void warmUp();
void startFirstPage();
// Registers only what the first page draws (the text weights it uses and the line icons),
// so the first frame does not wait for the rest; load() adds the rest later. Same return.
QStringList loadFirstPage();
// Adds the rest without holding the event loop: the files are read, unpacked and
// registered on a worker, and the event loop then only registers the emoji font and
// opens the Material faces, one a turn. Returns at once; a load() meanwhile waits for the
// worker and does the rest on the spot.
void loadInBackground();

// True once a font of that family is registered with the font database.
[[nodiscard]] bool hasFamily(const QString& family);

// The text font at a pixel size and weight: body text is Medium, headings Bold to ExtraBold.
[[nodiscard]] QFont font(int pixelSize, QFont::Weight weight = QFont::Medium);

// `base` (a widget's font, so a painted delegate keeps its family) at another pixel size
// and weight.
[[nodiscard]] inline QFont sized(QFont base, int pixelSize, QFont::Weight weight) {
  base.setPixelSize(pixelSize);
  base.setWeight(weight);
  return base;
}

}  // namespace AppFonts
