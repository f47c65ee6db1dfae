/*
 * Draws icons as text: a glyph is a font family and a code point, and painting sets that one
 * character in a font as tall as the box's shorter side. The lookups at the end make a Glyph from
 * a code point or a Material name; its drawing goes through available(), which asks fontHas() and
 * its cache; icon() wraps it in GlyphIconEngine, which picks the colour when the icon is painted.
 * The cache is a plain static map with no lock, so glyphs belong to one thread.
 */
#include "core/theme/app_icons.h"

#include "core/theme/app_fonts.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QIconEngine>
#include <QPainter>
#include <QPalette>
#include <QRawFont>

#include <map>
#include <optional>
#include <utility>

namespace {

// Rounds to whole pixels but never below 1, as Qt refuses a pixel size of 0: a box 0.4 high gives
// 1, one 23.6 high gives 24.
QFont glyphFont(const QString& family, qreal pixelSize) {
  QFont f(family);
  f.setPixelSize(qMax(1, qRound(pixelSize)));
  // A missing glyph must stay missing; merging would borrow a wrong sign from another font.
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

bool fontHas(const QString& family, char32_t codePoint) {
  static std::map<std::pair<QString, char32_t>, bool> cache;
  const auto key = std::make_pair(family, codePoint);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  bool has = false;
  if (AppFonts::hasFamily(family)) {
    const QRawFont raw = QRawFont::fromFont(glyphFont(family, 24));
    // Qt answers a request for an unknown family with some other face, so the face's own name is
    // compared before its characters count.
    has = raw.isValid() && raw.familyName() == family && raw.supportsCharacter(uint(codePoint));
  }
  // Fonts are registered once at start, so a miss stays a miss; but a glyph asked for
  // before load() must not be remembered as missing.
  if (has || AppFonts::hasFamily(family)) cache.emplace(key, has);
  return has;
}

// Parsed at the first call and kept; if the file cannot be opened, the empty table is what stays,
// and names then give 0.
const QHash<QString, char32_t>& materialTable() {
  static const QHash<QString, char32_t> table = [] {
    QHash<QString, char32_t> t;
    QFile file(AppFonts::materialCodePoints);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return t;
    while (!file.atEnd()) {
      const QList<QByteArray> parts = file.readLine().trimmed().split(' ');
      bool ok = false;
      // A line must be exactly a name and a hex number: "name e123" gives 0xE123. A code of 0 is
      // dropped, because 0 means unknown to the callers.
      const uint code = parts.size() == 2 ? parts[1].toUInt(&ok, 16) : 0;
      if (ok && code) t.insert(QString::fromLatin1(parts[0]), char32_t(code));
    }
    return t;
  }();
  return table;
}

QString familyOf(MaterialStyle style) {
  switch (style) {
    case MaterialStyle::Round: return AppFonts::materialRoundFamily;
    case MaterialStyle::Outlined: return AppFonts::materialOutlinedFamily;
    case MaterialStyle::Filled: break;
  }
  return AppFonts::materialFamily;
}

class GlyphIconEngine : public QIconEngine {
 public:
  GlyphIconEngine(Glyph glyph, std::optional<QColor> color) : m_glyph(std::move(glyph)), m_color(color) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    m_glyph.paint(painter, rect, colorFor(mode));
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // Here `size` is in logical pixels: 20 by 20 at scale 2 makes a 40 by 40 pixmap that is still
  // painted in 20 by 20 coordinates.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
    QPixmap pm(size * scale);
    pm.setDevicePixelRatio(scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    m_glyph.paint(&p, QRectF(QPointF(0, 0), QSizeF(size)), colorFor(mode));
    return pm;
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
  QIconEngine* clone() const override { return new GlyphIconEngine(m_glyph, m_color); }
  QString key() const override { return QStringLiteral("GlyphIconEngine"); }
  QString iconName() override {
    return m_glyph.isNull() ? QString()
                            : QStringLiteral("%1:%2").arg(m_glyph.family).arg(uint(m_glyph.codePoint), 0, 16);
  }
  // Stricter than Glyph::isNull(): an icon whose font is not registered counts as null too.
  bool isNull() override { return !m_glyph.available(); }

 private:
  QColor colorFor(QIcon::Mode mode) const {
    const QPalette palette = QGuiApplication::palette();
    if (mode == QIcon::Disabled) {
      if (!m_color) return palette.color(QPalette::Disabled, QPalette::WindowText);
      QColor faded = *m_color;
      // Multiplied rather than set, so a colour already half transparent goes to 0.19, not to
      // 0.38.
      faded.setAlphaF(faded.alphaF() * 0.38);
      return faded;
    }
    return m_color.value_or(palette.color(QPalette::Active, QPalette::WindowText));
  }

  Glyph m_glyph;
  std::optional<QColor> m_color;
};

}  // namespace

bool Glyph::available() const { return !isNull() && fontHas(family, codePoint); }

QString Glyph::text() const {
  if (!available()) return {};
  const char32_t cp[] = {codePoint};
  return QString::fromUcs4(cp, 1);
}

QFont Glyph::font(int pixelSize) const { return glyphFont(family, pixelSize); }

void Glyph::paint(QPainter* painter, const QRectF& box, const QColor& color) const {
  if (!painter || box.isEmpty() || !available()) return;
  painter->save();
  painter->setRenderHint(QPainter::TextAntialiasing);
  painter->setFont(glyphFont(family, qMin(box.width(), box.height())));
  painter->setPen(color);
  painter->drawText(box, Qt::AlignCenter, text());
  painter->restore();
}

QPixmap Glyph::pixmap(int size, const QColor& color, qreal devicePixelRatio) const {
  QPixmap pm(QSize(size, size) * devicePixelRatio);
  pm.setDevicePixelRatio(devicePixelRatio);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  paint(&p, QRectF(0, 0, size, size), color);
  return pm;
}

// The QIcon owns the engine, which holds a copy of the glyph, so the Glyph may go first.
QIcon Glyph::icon() const { return QIcon(new GlyphIconEngine(*this, std::nullopt)); }
QIcon Glyph::icon(const QColor& color) const { return QIcon(new GlyphIconEngine(*this, color)); }

namespace AppIcons {

// No check here: a code point the font lacks shows only when the glyph is asked to draw.
Glyph line(char32_t codePoint) { return Glyph{AppFonts::lineIconFamily, codePoint}; }

char32_t materialCodePoint(const QString& name) { return materialTable().value(name, 0); }

Glyph material(const QString& name, MaterialStyle style) {
  // The Material fonts are registered after the first page's entrance; a page that draws
  // one sooner (the reset page's back arrow) needs them now.
  if (qGuiApp) AppFonts::load();
  const char32_t code = materialCodePoint(name);
  if (!code) return Glyph{};
  return Glyph{familyOf(style), code};
}

Glyph materialCode(char32_t codePoint) {
  switch (codePoint) {
    case 0xE402: return material(QStringLiteral("more_horiz"));
    case 0xF0DB: return material(QStringLiteral("groups"), MaterialStyle::Outlined);
    case 0xF7C8: return material(QStringLiteral("groups"), MaterialStyle::Round);
    default: return Glyph{};
  }
}

}  // namespace AppIcons
