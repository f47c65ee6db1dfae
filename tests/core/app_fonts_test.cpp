// The fonts as the application registers them: the first page's on the start-up thread
// (every weight it draws is its own face once loadFirstPage() returns), the rest in the
// background after the first frame (every family comes, the icon faces draw their
// glyphs), and a later load() finds everything in place.
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "support/test_main.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>

#include <algorithm>

class AppFontsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startUpThreadThenBackgroundLoadBringEveryFaceAndLoadThenFindsThemAll() {
    AppFonts::warmUp();
    AppFonts::startFirstPage();
    QVERIFY(AppFonts::loadFirstPage().isEmpty());
    QVERIFY(AppFonts::hasFamily(AppFonts::family));
    QVERIFY(AppFonts::hasFamily(AppFonts::lineIconFamily));
    for (const QFont::Weight weight : {QFont::Medium, QFont::DemiBold, QFont::Bold, QFont::ExtraBold}) {
      const QFontInfo info(AppFonts::font(14, weight));
      QCOMPARE(info.family(), QStringLiteral("Plus Jakarta Sans"));
      QCOMPARE(info.weight(), int(weight));
    }
    QVERIFY(!AppFonts::hasFamily(AppFonts::materialFamily));

    AppFonts::loadInBackground();
    const QStringList later{AppFonts::materialFamily, AppFonts::materialRoundFamily,
                            AppFonts::materialOutlinedFamily, QStringLiteral("Liberation Sans"),
                            AppFonts::emojiFamily};
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(later.begin(), later.end(), [](const QString& f) { return AppFonts::hasFamily(f); }),
                             10'000);

    // Each icon face, unpacked from its WOFF2 file, draws the glyph the shell shows.
    for (const MaterialStyle style : {MaterialStyle::Filled, MaterialStyle::Round, MaterialStyle::Outlined}) {
      const Glyph glyph = AppIcons::material(QStringLiteral("groups"), style);
      QFont font(glyph.family);
      font.setPixelSize(24);
      QCOMPARE(QFontInfo(font).family(), glyph.family);
      QVERIFY2(QRawFont::fromFont(font).supportsCharacter(glyph.codePoint), qPrintable(glyph.family));
    }
    // The text face the first page did not need keeps its own weight.
    QFont regular = AppFonts::font(14, QFont::Normal);
    QCOMPARE(QFontInfo(regular).weight(), int(QFont::Normal));

    // Nothing is registered twice, and nothing failed.
    QVERIFY(AppFonts::load().isEmpty());
    QCOMPARE(QFontDatabase::families().count(AppFonts::materialOutlinedFamily), 1);
  }
};

VARNOK_TEST_MAIN(AppFontsTest)
#include "app_fonts_test.moc"
