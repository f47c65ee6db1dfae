#include "core/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFontDatabase>

namespace AppFonts {
namespace {

// What the first page (sign-in, PIN or reset) draws: the weights of its text (body text
// Medium, buttons SemiBold, the keypad Bold, titles ExtraBold) and the line icons. A
// weight missing here would be drawn from a neighbour's face and change once it came.
const char* const kFirstPageFiles[] = {
    ":/fonts/PlusJakartaSans-Medium.ttf", ":/fonts/PlusJakartaSans-SemiBold.ttf",
    ":/fonts/PlusJakartaSans-Bold.ttf",   ":/fonts/PlusJakartaSans-ExtraBold.ttf",
    ":/fonts/LineIcons.ttf",
};
// The rest: the other text faces, the Material icons (compressed, so slow to open), the
// document faces.
const char* const kLaterFiles[] = {
    ":/fonts/PlusJakartaSans-Regular.ttf", ":/fonts/PlusJakartaSans-Italic.ttf",
    ":/fonts/MaterialIcons-Regular.woff2", ":/fonts/MaterialIconsRound-Regular.woff2",
    ":/fonts/MaterialIconsOutlined-Regular.woff2", ":/fonts/LiberationSans-Regular.ttf",
    ":/fonts/LiberationSans-Bold.ttf", ":/fonts/LiberationSans-Italic.ttf",
    ":/fonts/LiberationSans-BoldItalic.ttf",
};

const QString kFileFamily = QStringLiteral("Plus Jakarta Sans");

// Debian's fonts-noto-color-emoji. It is too large to embed in every executable, so it is
// read from where the package puts it.
const QString kEmojiFile = QStringLiteral("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");

QStringList failed;

void add(const QString& path) {
  if (QFontDatabase::addApplicationFont(path) < 0) {
    failed << path;
    devlog::write(QStringLiteral("Font not loaded: %1").arg(path));
  }
}

}  // namespace

QStringList loadFirstPage() {
  static bool done = false;
  if (done) return failed;
  done = true;
  for (const char* path : kFirstPageFiles) add(QString::fromLatin1(path));
  QFont::insertSubstitution(family, kFileFamily);
  return failed;
}

QStringList load() {
  static bool done = false;
  if (done) return failed;
  done = true;
  loadFirstPage();
  for (const char* path : kLaterFiles) add(QString::fromLatin1(path));
  add(kEmojiFile);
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
