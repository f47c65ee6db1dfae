#include "core/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFontDatabase>

namespace AppFonts {
namespace {

const char* const kFontFiles[] = {
    ":/fonts/PlusJakartaSans-Regular.ttf",  ":/fonts/PlusJakartaSans-Italic.ttf",
    ":/fonts/PlusJakartaSans-Medium.ttf",   ":/fonts/PlusJakartaSans-SemiBold.ttf",
    ":/fonts/PlusJakartaSans-Bold.ttf",     ":/fonts/PlusJakartaSans-ExtraBold.ttf",
    ":/fonts/LineIcons.ttf",                ":/fonts/MaterialIcons-Regular.woff2",
    ":/fonts/MaterialIconsRound-Regular.woff2", ":/fonts/MaterialIconsOutlined-Regular.woff2",
    ":/fonts/LiberationSans-Regular.ttf",   ":/fonts/LiberationSans-Bold.ttf",
    ":/fonts/LiberationSans-Italic.ttf",    ":/fonts/LiberationSans-BoldItalic.ttf",
};

const QString kFileFamily = QStringLiteral("Plus Jakarta Sans");

// Debian's fonts-noto-color-emoji. It is too large to embed in every executable, so it is
// read from where the package puts it.
const QString kEmojiFile = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

}  // namespace

QStringList load() {
  static QStringList failed;
  static bool done = false;
  if (done) return failed;
  done = true;
  for (const char* path : kFontFiles) {
    if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) < 0) {
      failed << QString::fromLatin1(path);
      devlog::write(QStringLiteral("Font not loaded: %1").arg(QString::fromLatin1(path)));
    }
  }
  if (QFontDatabase::addApplicationFont(kEmojiFile) < 0) {
    failed << kEmojiFile;
    devlog::write(QStringLiteral("Font not loaded: %1").arg(kEmojiFile));
  }
  QFont::insertSubstitution(family, kFileFamily);
  return failed;
}

bool hasFamily(const QString& name) {
  const QString real = name == family ? kFileFamily : name;
  return QFontDatabase::families().contains(real);
}

QFont font(int pixelSize, QFont::Weight weight) {
  QFont f;
  // The emoji font comes right after the text font, before the system's fall-backs, whose
  // emoji are missing or monochrome (a heart from DejaVu Sans).
  f.setFamilies({kFileFamily, emojiFamily});
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

}  // namespace AppFonts
