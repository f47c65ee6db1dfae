#pragma once
// Icons are glyphs of the embedded icon fonts, chosen by name:
//
//   AppIcons::line(LineIcon::Lock)                          // line-icon font
//   AppIcons::material("more_horiz")                        // Material, filled
//   AppIcons::material("lock_outline", MaterialStyle::Round)
//
//   button->setIcon(AppIcons::line(LineIcon::SearchNormal).icon());  // follows the palette's text colour
//   label->setPixmap(AppIcons::line(LineIcon::TickCircle).pixmap(20, AppColors::green));
//   AppIcons::line(LineIcon::Box1).paint(painter, rect, colour);     // in delegates
//
// The LineIcon names are made by the build from the icon table, scripts/fonts/line-icons.tsv,
// from which the setup script also makes the font: a row there is all a new icon needs.
// Material icons go by the names of the package's code-point list.
//
// A Glyph keeps its family and code point readable, so tests can check which icon a
// widget shows (QIcon::name() is "<family>:<hex code point>"). When the font is missing,
// or has no glyph at that code point, the glyph draws nothing rather than a wrong sign.
#include "core/theme/line_icons.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

struct Glyph {
  QString family;
  char32_t codePoint = 0;

  [[nodiscard]] bool isNull() const { return family.isEmpty() || codePoint == 0; }
  // The font is loaded and holds a glyph at the code point.
  [[nodiscard]] bool available() const;
  // The glyph as text, for a label set in font(); empty when not available.
  [[nodiscard]] QString text() const;
  [[nodiscard]] QFont font(int pixelSize) const;

  // Draws the glyph centred in `box`, as large as fits. Nothing when not available.
  void paint(QPainter* painter, const QRectF& box, const QColor& color) const;
  [[nodiscard]] QPixmap pixmap(int size, const QColor& color, qreal devicePixelRatio = 1.0) const;
  // Without a colour the icon uses the widget's text colour at paint time (and the
  // disabled text colour when disabled), so it follows a theme change.
  [[nodiscard]] QIcon icon() const;
  [[nodiscard]] QIcon icon(const QColor& color) const;

  friend bool operator==(const Glyph&, const Glyph&) = default;
};

enum class MaterialStyle { Filled, Round, Outlined };

namespace AppIcons {

[[nodiscard]] Glyph line(char32_t codePoint);
// By the name in the Material code-point list; a null glyph for an unknown name.
[[nodiscard]] Glyph material(const QString& name, MaterialStyle style = MaterialStyle::Filled);
// The Material code points the screens' descriptions use follow another numbering than
// the font files; this translates the ones they use (U+E402 more_horiz, U+F0DB groups
// outlined, U+F7C8 groups round). A null glyph for any other.
[[nodiscard]] Glyph materialCode(char32_t codePoint);
// The font code point of a Material name, or 0.
[[nodiscard]] char32_t materialCodePoint(const QString& name);

}  // namespace AppIcons
