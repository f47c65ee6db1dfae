#include "core/theme/app_fonts.h"

#include "core/utils/async.h"
#include "core/utils/log.h"

#include <QFile>
#include <QFontDatabase>
#include <QFuture>
#include <QGuiApplication>
#include <QRawFont>
#include <QResource>
#include <QThread>
#include <QTimer>
#include <QtConcurrent>

#include <future>
#include <mutex>
#include <thread>

#if defined(VARNOK_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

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
// The rest: the other text faces, the Material icons (WOFF2, unpacked as they are
// registered), the document faces.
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
  // An embedded file is registered from the executable's own bytes, where rcc left it
  // whole: reading it through QFile would copy it first (some 95 KB a face, fresh pages
  // each) on the way to the first frame.
  const QResource resource(path);
  const bool inPlace = resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression;
  const int id = inPlace ? QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                               reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size())))
                         : QFontDatabase::addApplicationFont(path);
  if (id < 0) {
    failed << path;
    devlog::write(QStringLiteral("Font not loaded: %1").arg(path));
  }
}

// A WOFF2 file as the plain font it packs. FreeType unpacks the whole file each time it
// opens one, for every thread that draws with it, so the faces are registered unpacked:
// opening one on the event loop is then a millisecond, not tens. Anything FreeType cannot
// read stays as it came, for the font database to judge.
QByteArray unpacked(const QByteArray& woff2) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return woff2;
  QByteArray sfnt;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(woff2.constData()), FT_Long(woff2.size()), 0,
                         &face) == 0) {
    // Table 0 is the whole font as FreeType reads it: the unpacked file.
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, 0, 0, nullptr, &length) == 0 && length > 0) {
      sfnt.resize(qsizetype(length));
      if (FT_Load_Sfnt_Table(face, 0, 0, reinterpret_cast<FT_Byte*>(sfnt.data()), &length) != 0) sfnt.clear();
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return sfnt.isEmpty() ? woff2 : sfnt;
}

// The later files, on any thread (the font database is thread-safe). Returns those that
// could not be loaded.
QStringList registerLaterFiles() {
  QStringList missing;
  for (const char* name : kLaterFiles) {
    const QString path = QString::fromLatin1(name);
    QFile file(path);
    QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    if (path.endsWith(QLatin1String(".woff2"))) data = unpacked(data);
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
      missing << path;
      devlog::write(QStringLiteral("Font not loaded: %1").arg(path));
    }
  }
  return missing;
}

// The Material icon faces, opened once and kept open. A face is opened for the thread
// that draws with it and closed with the last font that uses it: the shell's first paint
// of its navigation did that otherwise. Opened here, every size drawn later shares the
// open face.
constexpr int kIconFaces = 3;
int facesOpened = 0;

void openIconFace() {
  if (facesOpened >= kIconFaces) return;
  if (!qGuiApp || QThread::currentThread() != qGuiApp->thread()) return;
  // Never destroyed: a font engine let go after the application would reach a font
  // database that is gone.
  static auto* kept = new QList<QRawFont>;
  const QString families[kIconFaces] = {materialFamily, materialRoundFamily, materialOutlinedFamily};
  QFont font(families[facesOpened++]);
  font.setPixelSize(24);
  kept->append(QRawFont::fromFont(font));
}

// Guards what follows: a document laid out on a worker loads the fonts too.
std::mutex stateMutex;
enum class Stage { NotStarted, OnWorker, Done };
Stage stage = Stage::NotStarted;
QFuture<QStringList> pending;

// The emoji font, on the event loop (a registration there also lets the text drawn so far
// find the faces that came from the worker), then the icon faces, each on a turn of its
// own unless `atOnce`.
void finishOnEventLoop(bool atOnce) {
  add(kEmojiFile);
  if (atOnce) {
    while (facesOpened < kIconFaces) openIconFace();
    return;
  }
  const auto next = [](const auto& self) -> void {
    if (facesOpened >= kIconFaces) return;
    QTimer::singleShot(0, qApp, [self] {
      openIconFace();
      self(self);
    });
  };
  next(next);
}

// The start-up thread of warmUp() and startFirstPage(); never destroyed, so that a
// process ending before loadFirstPage() (which joins it) does not end on a running thread.
std::thread* earlyWorker = nullptr;
std::promise<void>* applicationMade = nullptr;
bool applicationSaid = false;

void registerFirstPageFiles() {
  for (const char* path : kFirstPageFiles) add(QString::fromLatin1(path));
}

void sayApplicationMade() {
  if (!applicationMade || applicationSaid) return;
  applicationSaid = true;
  applicationMade->set_value();
}

}  // namespace

void warmUp() {
  if (earlyWorker) return;
  applicationMade = new std::promise<void>;
  earlyWorker = new std::thread([made = applicationMade->get_future()] {
#if defined(VARNOK_FONTCONFIG)
    // fontconfig's configuration and caches, read once per process under its own guard:
    // the font database's first use is most of its cost.
    FcInit();
#endif
    // The font database needs the application's platform.
    made.wait();
    registerFirstPageFiles();
    // The font database filled from the system's list, which the first text measured
    // does otherwise.
    (void)QFontDatabase::families();
  });
}

void startFirstPage() { sayApplicationMade(); }

QStringList loadFirstPage() {
  static bool done = false;
  if (done) return failed;
  done = true;
  if (earlyWorker) {
    sayApplicationMade();
    earlyWorker->join();
  } else {
    registerFirstPageFiles();
  }
  QFont::insertSubstitution(family, kFileFamily);
  return failed;
}

QStringList load() {
  const std::lock_guard lock(stateMutex);
  if (stage == Stage::Done) return failed;
  loadFirstPage();
  failed << (stage == Stage::OnWorker ? pending.result() : registerLaterFiles());
  stage = Stage::Done;
  pending = {};
  if (qGuiApp && QThread::currentThread() == qGuiApp->thread()) {
    finishOnEventLoop(/*atOnce=*/true);
  } else {
    add(kEmojiFile);
  }
  return failed;
}

void loadInBackground() {
  const std::lock_guard lock(stateMutex);
  if (stage != Stage::NotStarted) return;
  loadFirstPage();
  stage = Stage::OnWorker;
  pending = QtConcurrent::run(async::workers(), &registerLaterFiles);
  pending.then(qApp, [](const QStringList& missing) {
    const std::lock_guard lock(stateMutex);
    // A load() meanwhile took the result and did the rest.
    if (stage != Stage::OnWorker) return;
    stage = Stage::Done;
    failed << missing;
    pending = {};
    finishOnEventLoop(/*atOnce=*/false);
  });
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
