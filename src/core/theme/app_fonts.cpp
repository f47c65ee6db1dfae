#include "core/theme/app_fonts.h"

#include "core/utils/log.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QThread>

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

// The Material icon faces, opened once and kept open. A face is opened for the thread
// that draws with it and closed with the last font that uses it, and opening one of these
// unpacks the whole file: the shell's first paint of its navigation did that, tens of
// milliseconds on the event loop. Opened here, at the quiet moment the files are
// registered, every size drawn later shares the open face.
void openIconFaces() {
  if (!qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
  // Never destroyed: a font engine let go after the application would reach a font
  // database that is gone.
  static auto* kept = new QList<QRawFont>;
  for (const QString& name : {materialFamily, materialRoundFamily, materialOutlinedFamily}) {
    QFont font(name);
    font.setPixelSize(24);
    kept->append(QRawFont::fromFont(font));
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
  openIconFaces();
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
