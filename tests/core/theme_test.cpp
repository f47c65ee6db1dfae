// Theme mode storage, the two themes, the embedded fonts and the icon glyphs.
#include "core/providers/theme_provider.h"
#include "core/services/preferences.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoroTask>
#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSpinBox>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <utility>

// Lets Glyph, and ThemeMode below, be stored in a QVariant, which the columns of a data table
// need.
Q_DECLARE_METATYPE(Glyph)
Q_DECLARE_METATYPE(ThemeMode)

namespace {

// Transparent pixels are all a glyph leaves when it draws nothing.
int inkedPixels(const QImage& image) {
  // Counts pixels with an alpha above 40 of 255, so the faintest edges of a smoothed shape do not
  // pass for ink.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 40) ++n;
  return n;
}

// Takes the middle column but the fourth row from the top, not the true centre: there a button
// shows its fill, past the edge and above its text.
QColor centreOf(QWidget* w) {
  const QImage img = w->grab().toImage();
  return img.pixelColor(img.width() / 2, 3);
}

// A page with one of each hook, to look at and to sample colours from.
QWidget* samplePage() {
  // Made without a parent, so the caller owns the page; the layouts make the other widgets its
  // children, and they are deleted with it.
  auto* page = new QWidget;
  page->setAutoFillBackground(true);
  page->resize(560, 580);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 24);
  outer->setSpacing(16);

  auto* headline = new QLabel(QStringLiteral("Good morning, Amina"));
  // Dynamic properties such as role, tone, card and variant are the hooks a style sheet can select
  // on. They are set before the page is shown, because Qt does not match a widget again by itself
  // when a property changes after it was styled.
  headline->setProperty("role", "headline");
  auto* caption = new QLabel(QStringLiteral("Here is how Duka Letu is doing today"));
  caption->setProperty("role", "caption");
  outer->addWidget(headline);
  outer->addWidget(caption);

  auto* card = new QFrame;
  // Named so that the colour test can find it with findChild; the focused field and the buttons
  // are named for the same reason.
  card->setObjectName(QStringLiteral("card"));
  card->setProperty("card", true);
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(20, 20, 20, 20);
  cardLayout->setSpacing(10);
  auto* titleRow = new QHBoxLayout;
  auto* icon = new QLabel;
  icon->setPixmap(AppIcons::line(0xEF62).pixmap(22, AppColors::brandBlue, 2.0));
  auto* title = new QLabel(QStringLiteral("Today's sales"));
  title->setProperty("role", "title");
  titleRow->addWidget(icon);
  titleRow->addWidget(title, 1);
  cardLayout->addLayout(titleRow);
  auto* amount = new QLabel(QStringLiteral("KSh 12,480.00"));
  amount->setProperty("role", "subtitle");
  amount->setProperty("tone", "primary");
  cardLayout->addWidget(amount);
  auto* subtitle = new QLabel(QStringLiteral("Subtitle: 18 sales, 3 on credit"));
  subtitle->setProperty("role", "subtitle");
  cardLayout->addWidget(subtitle);
  auto* body = new QLabel(QStringLiteral("Body text is medium weight and easy to read at 14 px."));
  cardLayout->addWidget(body);
  auto* divider = new QFrame;
  divider->setProperty("divider", true);
  cardLayout->addWidget(divider);
  auto* field = new QLineEdit;
  field->setObjectName(QStringLiteral("field"));
  field->setPlaceholderText(QStringLiteral("Search products"));
  // The colour is taken from the theme current at this moment, so a theme has to be applied before
  // the page is built.
  field->addAction(AppIcons::line(0xEF20).icon(AppTheme::current().colors().mutedText), QLineEdit::LeadingPosition);
  cardLayout->addWidget(field);
  // A second field, so that one can take the focus and be sampled while the other shows its
  // unfocused look and placeholder.
  auto* focused = new QLineEdit(QStringLiteral("Focused field"));
  focused->setObjectName(QStringLiteral("focusedField"));
  cardLayout->addWidget(focused);
  outer->addWidget(card);

  auto* inputs = new QHBoxLayout;
  inputs->setSpacing(10);
  auto* combo = new QComboBox;
  combo->addItems({QStringLiteral("A4"), QStringLiteral("Thermal 80 mm")});
  inputs->addWidget(combo, 1);
  auto* spin = new QSpinBox;
  spin->setValue(16);
  inputs->addWidget(spin);
  auto* check = new QCheckBox(QStringLiteral("Tax"));
  check->setChecked(true);
  inputs->addWidget(check);
  auto* radio = new QRadioButton(QStringLiteral("Cash"));
  radio->setChecked(true);
  inputs->addWidget(radio);
  auto* progress = new QProgressBar;
  progress->setValue(60);
  inputs->addWidget(progress, 1);
  outer->addLayout(inputs);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  const std::pair<const char*, const char*> variants[] = {
      {"primary", "Pay Now"}, {"outlined", "Print"}, {"text", "Cancel"}, {"destructive", "Delete"}, {"", "Neutral"}};
  for (const auto& [variant, text] : variants) {
    auto* b = new QPushButton(QString::fromLatin1(text));
    b->setObjectName(QStringLiteral("button_%1").arg(QString::fromLatin1(variant)));
    // An empty variant leaves the property unset, so the neutral button shows how a button looks
    // without the hook; its object name ends after the underscore.
    if (*variant) b->setProperty("variant", variant);
    // The QByteArray makes this a comparison of text; two plain char pointers would be compared by
    // address.
    if (QByteArray(variant) == "primary") b->setIcon(AppIcons::line(0xF006).icon(AppColors::white));
    buttons->addWidget(b);
  }
  outer->addLayout(buttons);
  // Has no object name, as no test samples it; it is there for the saved picture.
  auto* disabled = new QPushButton(QStringLiteral("Disabled"));
  disabled->setProperty("variant", "primary");
  disabled->setEnabled(false);
  outer->addWidget(disabled);
  // Takes up the spare height, so the rows above are not stretched to fill the page.
  outer->addStretch();
  return page;
}

}  // namespace

// The fonts are loaded once, before the first test, and the preferences are emptied before each
// one. An applied theme stays in force from test to test, so a test that samples colours applies
// its own first.
class ThemeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // An empty list means every font loaded; otherwise its entries become the failure message.
  void initTestCase() { QVERIFY2(AppFonts::load().isEmpty(), qPrintable(AppFonts::load().join(", "))); }

  // Without this, a mode stored by one test would decide the first state in the next.
  void init() { prefs::open()->clear(); }

  void storedThemeModeDecidesTheFirstState_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<ThemeMode>("expected");
    // An invalid QVariant stands for a key that was never written; the test then skips the write.
    QTest::newRow("nothing stored") << QVariant() << ThemeMode::system;
    QTest::newRow("0") << QVariant(0) << ThemeMode::system;
    QTest::newRow("1") << QVariant(1) << ThemeMode::light;
    QTest::newRow("2") << QVariant(2) << ThemeMode::dark;
    // A number outside 0 to 2 falls back to system instead of being clamped, so 5 does not become
    // dark.
    QTest::newRow("5 is out of range") << QVariant(5) << ThemeMode::system;
    QTest::newRow("-1 is out of range") << QVariant(-1) << ThemeMode::system;
    QTest::newRow("not a number") << QVariant(QStringLiteral("dark")) << ThemeMode::system;
  }
  void storedThemeModeDecidesTheFirstState() {
    QFETCH(QVariant, stored);
    QFETCH(ThemeMode, expected);
    if (stored.isValid()) prefs::open()->setValue(QStringLiteral("themeMode"), stored);
    // Made after the write, so the stored value is in place when the notifier is created.
    state::ProviderContainer container;
    QCOMPARE(container.read(themeModeProvider).state(), expected);
  }

  void settingTheModeChangesTheStateAtOnceAndStoresIt() {
    state::ProviderContainer container;
    auto& notifier = container.read(themeModeProvider);
    QList<ThemeMode> seen;
    // The false leaves out the first call with the current value, so the list holds changes alone.
    auto sub = container.listen(themeModeProvider, [&](ThemeModeNotifier& n) { seen << n.state(); }, false);
    auto task = notifier.setThemeMode(ThemeMode::dark);
    // Checked before the task is waited for: the state has to change in the part of setThemeMode
    // that runs at once, not after the storing.
    QCOMPARE(seen, QList<ThemeMode>{ThemeMode::dark});
    QCoro::waitFor(std::move(task));
    QCOMPARE(prefs::open()->value(QStringLiteral("themeMode")).toInt(), 2);

    // A new container shares no values with the first, so dark can come from the preferences
    // alone.
    state::ProviderContainer next;
    QCOMPARE(next.read(themeModeProvider).state(), ThemeMode::dark);
  }

  void systemModeFollowsThePlatformLightness() {
    // The second argument says whether the platform is dark. It decides in system mode; the two
    // explicit modes hold against it, which is why each is tried with the opposite value.
    QVERIFY(themeFor(ThemeMode::system, true).isDark());
    QVERIFY(!themeFor(ThemeMode::system, false).isDark());
    QVERIFY(themeFor(ThemeMode::dark, false).isDark());
    QVERIFY(!themeFor(ThemeMode::light, true).isDark());
  }

  void themesCarryTheirNamedColours() {
    const auto& light = AppTheme::light();
    const auto& dark = AppTheme::dark();
    // QColor ignores the alpha byte of a number like this and makes the colour opaque; the leading
    // FF just fills the value up.
    QCOMPARE(light.palette().color(QPalette::Window), QColor(0xFFF5F5F5u));
    QCOMPARE(light.palette().color(QPalette::WindowText), QColor(0xFF1A1A1Au));
    QCOMPARE(dark.palette().color(QPalette::Window), QColor(0xFF121212u));
    QCOMPARE(dark.colors().surface, QColor(0xFF1E1E1Eu));
    QCOMPARE(dark.palette().color(QPalette::WindowText), QColor(0xFFF5F5F5u));
    for (const AppTheme* t : {&light, &dark}) {
      QCOMPARE(t->palette().color(QPalette::Highlight), AppColors::brandBlue);
      // An opening brace right before the name is the start of a placeholder; one left over would
      // mean that a colour was never put in.
      QVERIFY(!t->styleSheet().contains(QLatin1Char('{') + QStringLiteral("primary")));
    }
  }

  // A widget tinted by a colour its caller passes names the colour; the sheet's rule for
  // that name paints the colour's tint, in both themes. Any other colour has no name.
  void namedColoursTintTheirWidgets_data() {
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dark");
    const std::pair<QColor, const char*> named[] = {
        {AppColors::brandBlue, "brandBlue"}, {AppColors::green, "green"},         {AppColors::red, "red"},
        {AppColors::orange, "orange"},       {AppColors::lightBlue, "lightBlue"}, {AppColors::purple, "purple"},
        {AppColors::mpesaGreen, "mpesaGreen"}};
    for (const auto& [colour, name] : named) {
      // Built as a std::string, whose buffer lasts until the end of the statement; newRow has
      // copied the name by then.
      QTest::newRow((std::string(name) + " light").c_str()) << colour << QString::fromLatin1(name) << false;
      QTest::newRow((std::string(name) + " dark").c_str()) << colour << QString::fromLatin1(name) << true;
    }
    // The theme column has no effect in this row, since the test returns once it has compared the
    // empty name.
    QTest::newRow("unnamed") << QColor(0xFF123456u) << QString() << false;
  }
  void namedColoursTintTheirWidgets() {
    QFETCH(QColor, colour);
    QFETCH(QString, name);
    QFETCH(bool, dark);
    QCOMPARE(AppTheme::accentName(colour), name);
    if (name.isEmpty()) return;
    const AppTheme& theme = dark ? AppTheme::dark() : AppTheme::light();
    // Neither placeholder may survive in the finished sheet: a rule that still holds one could not
    // match or paint a named colour.
    QVERIFY(!theme.styleSheet().contains(QStringLiteral("{accent")));
    QVERIFY(!theme.styleSheet().contains(QStringLiteral("{key}")));
    AppTheme::apply(theme);
    QWidget page;
    page.setObjectName(QStringLiteral("entryDetails"));
    page.setAutoFillBackground(true);
    page.resize(120, 120);
    auto* icon = new QLabel(&page);
    icon->setObjectName(QStringLiteral("entryIcon"));
    // The property carries the name and not the colour, because a selector matches on text.
    icon->setProperty("accent", name);
    // The label spans 10 to 61 both ways, so the pixel read at 36, 36 is in its middle, far from a
    // border or a rounded corner.
    icon->setGeometry(10, 10, 52, 52);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The tint over the page, as a painter blends it (to a unit of rounding).
    QImage expected(1, 1, QImage::Format_RGB32);
    expected.fill(theme.colors().background);
    // The painter is a temporary that ends with this statement, so the image is finished before
    // its pixel is read.
    QPainter(&expected).fillRect(0, 0, 1, 1, AppColors::withAlpha(colour, 0.12));
    const QColor shown = page.grab().toImage().pixelColor(36, 36);
    const QColor want = expected.pixelColor(0, 0);
    QVERIFY2(qAbs(shown.red() - want.red()) <= 1 && qAbs(shown.green() - want.green()) <= 1 &&
                 qAbs(shown.blue() - want.blue()) <= 1,
             qPrintable(shown.name() + QStringLiteral(" for ") + want.name()));
  }

  void embeddedAssetsArePresentInTheExecutable() {
    // A path that starts with a colon names a Qt resource, so an asset left out of the build fails
    // here, with its path as the message.
    for (const char* path :
         {":/fonts/PlusJakartaSans-Regular.ttf", ":/fonts/PlusJakartaSans-ExtraBold.ttf", ":/fonts/LineIcons.ttf",
          ":/fonts/MaterialIconsRound-Regular.woff2", ":/fonts/MaterialIconsOutlined-Regular.woff2",
          ":/fonts/material-icons.codepoints", ":/fonts/LiberationSans-Regular.ttf", ":/env/.env", ":/logo/logo.svg"}) {
      QVERIFY2(QFile::exists(QString::fromLatin1(path)), path);
    }
  }

  void textFamilyResolvesToPlusJakartaSansInEveryWeight_data() {
    QTest::addColumn<int>("weight");
    // Cast to int because the value in a row must have exactly the type of its column.
    QTest::newRow("medium body") << int(QFont::Medium);
    QTest::newRow("semibold") << int(QFont::DemiBold);
    QTest::newRow("bold") << int(QFont::Bold);
    QTest::newRow("extra bold headings") << int(QFont::ExtraBold);
  }
  void textFamilyResolvesToPlusJakartaSansInEveryWeight() {
    QFETCH(int, weight);
    // QFontInfo tells which font was really found, where QFont would just repeat the request; a
    // substituted family or weight shows up here.
    const QFontInfo info(AppFonts::font(14, QFont::Weight(weight)));
    QCOMPARE(info.family(), QStringLiteral("Plus Jakarta Sans"));
    QCOMPARE(info.weight(), weight);
  }

  // The chat's reactions and cards: the text font has none of them, so each must come from
  // the colour emoji font, never an empty box or a monochrome system glyph.
  void chatEmojiDrawInColourInTheTextFont_data() {
    QTest::addColumn<QString>("emoji");
    QTest::newRow("thumbs up") << QStringLiteral("\U0001F44D");
    // Two code points: the heart itself and the selector that asks for its emoji form. The
    // selector is why the test searches the runs and does not expect a single one.
    QTest::newRow("red heart with emoji selector") << QStringLiteral("\u2764\uFE0F");
    QTest::newRow("tears of joy") << QStringLiteral("\U0001F602");
    QTest::newRow("open mouth") << QStringLiteral("\U0001F62E");
    QTest::newRow("crying") << QStringLiteral("\U0001F622");
    QTest::newRow("thumbs down") << QStringLiteral("\U0001F44E");
    QTest::newRow("money with wings") << QStringLiteral("\U0001F4B8");
    QTest::newRow("handshake") << QStringLiteral("\U0001F91D");
  }
  void chatEmojiDrawInColourInTheTextFont() {
    QFETCH(QString, emoji);
    const QFont font = AppFonts::font(28);
    // A text layout picks fallback fonts as drawing does, but also tells which font supplied each
    // glyph. Its runs exist once a line has been created between beginLayout and endLayout.
    QTextLayout layout(emoji, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    // The emoji font draws the picture; an emoji selector (U+FE0F), which it has no glyph
    // for, may come from another font as an empty mark.
    const QList<QGlyphRun> runs = layout.glyphRuns();
    const auto drawn = std::find_if(runs.begin(), runs.end(), [](const QGlyphRun& run) {
      return run.rawFont().familyName() == AppFonts::emojiFamily;
    });
    QVERIFY(drawn != runs.end());
    // Index 0 is the glyph a font shows for a character it lacks, so the right family alone does
    // not prove that the emoji was found.
    QVERIFY(!drawn->glyphIndexes().contains(0));

    QImage image(48, 48, QImage::Format_ARGB32);
    // White ground and black pen both have a saturation of 0, so an emoji drawn in one colour by a
    // text font would add nothing to the count below.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, emoji);
    painter.end();
    int coloured = 0;
    // A saturation above 100 of 255 counts as colour; more than 40 of the 48 x 48 = 2304 pixels
    // must reach it.
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) coloured += image.pixelColor(x, y).hsvSaturation() > 100 ? 1 : 0;
    QVERIFY2(coloured > 40, qPrintable(QString::number(coloured)));
  }

  void everyLineIconDrawsItsGlyph_data() {
    QTest::addColumn<uint>("codePoint");
    // Looked up from the place of the test's source, so the rows come from the table in the source
    // tree and a new icon there is tested without a change here.
    QFile table(QFINDTESTDATA("../../scripts/fonts/line-icons.tsv"));
    QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
    int rows = 0;
    while (!table.atEnd()) {
      const QString line = QString::fromUtf8(table.readLine()).trimmed();
      // Blank lines and lines that start with # carry no icon.
      if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
      const QStringList cells = line.split(QLatin1Char('\t'));
      // The first cell is the code point in hexadecimal and the second names the row: ed2f in the
      // first cell is read as 0xED2F. A cell that is no hexadecimal number gives 0.
      QTest::newRow(qPrintable(cells.value(1))) << cells.value(0).toUInt(nullptr, 16);
      ++rows;
    }
    // A table that opens but holds no icon would otherwise leave nothing checked.
    QVERIFY(rows > 0);
  }
  void everyLineIconDrawsItsGlyph() {
    QFETCH(uint, codePoint);
    const Glyph glyph = AppIcons::line(codePoint);
    QVERIFY(glyph.available());
    // A glyph may be reported as available and still draw nothing, so more than 12 inked pixels of
    // the 24 x 24 are asked for as well.
    QVERIFY(inkedPixels(glyph.pixmap(24, Qt::black).toImage()) > 12);
  }

  void materialIconsTranslateToTheFontsCodePoints_data() {
    QTest::addColumn<Glyph>("glyph");
    QTest::addColumn<QString>("family");
    QTest::addColumn<uint>("codePoint");
    QTest::newRow("more_horiz by name") << AppIcons::material(QStringLiteral("more_horiz")) << AppFonts::materialFamily
                                        << 0xE5D3u;
    // The code passed to materialCode is not the font's own: 0xE402 must come out as 0xE5D3, the
    // same glyph that the name gives in the row above.
    QTest::newRow("U+E402 is more_horiz") << AppIcons::materialCode(0xE402) << AppFonts::materialFamily << 0xE5D3u;
    // This code and the one in the next row both end at 0xF233 and differ in the family, so a code
    // selects the font as well as the glyph.
    QTest::newRow("U+F0DB is groups outlined")
        << AppIcons::materialCode(0xF0DB) << AppFonts::materialOutlinedFamily << 0xF233u;
    QTest::newRow("U+F7C8 is groups round") << AppIcons::materialCode(0xF7C8) << AppFonts::materialRoundFamily
                                            << 0xF233u;
    // Here the style argument selects the font, although the name itself says outline.
    QTest::newRow("rounded outlined lock")
        << AppIcons::material(QStringLiteral("lock_outline"), MaterialStyle::Round) << AppFonts::materialRoundFamily
        << 0xE899u;
  }
  void materialIconsTranslateToTheFontsCodePoints() {
    QFETCH(Glyph, glyph);
    QFETCH(QString, family);
    QFETCH(uint, codePoint);
    QCOMPARE(glyph.family, family);
    // Cast so that both sides of the comparison have the same type.
    QCOMPARE(uint(glyph.codePoint), codePoint);
    QVERIFY(inkedPixels(glyph.pixmap(24, Qt::black).toImage()) > 12);
  }

  void aMissingFontOrGlyphDrawsNothing_data() {
    QTest::addColumn<Glyph>("glyph");
    // Built by hand instead of through AppIcons, so that the family is one no font answers to.
    QTest::newRow("font not loaded") << Glyph{QStringLiteral("No Such Icon Font"), 0xED2F};
    QTest::newRow("code point not in the line font") << AppIcons::line(0xE900);
    QTest::newRow("unknown material name") << AppIcons::material(QStringLiteral("no_such_icon"));
    QTest::newRow("untranslated material code") << AppIcons::materialCode(0xE000);
  }
  void aMissingFontOrGlyphDrawsNothing() {
    QFETCH(Glyph, glyph);
    // All four answers must agree, so code that draws such a glyph without asking first leaves an
    // empty space and not a missing-glyph box.
    QVERIFY(!glyph.available());
    QVERIFY(glyph.text().isEmpty());
    QCOMPARE(inkedPixels(glyph.pixmap(32, Qt::black).toImage()), 0);
    QVERIFY(glyph.icon().isNull());
  }

  void anIconNamesItsFontAndCodePoint() {
    // The name is the family, a colon and the code point in lower-case hexadecimal. For a material
    // code it is the translated one, so 0xE402 reads e5d3 below.
    QCOMPARE(AppIcons::line(0xED2F).icon().name(), QStringLiteral("LineIcons:ed2f"));
    QCOMPARE(AppIcons::materialCode(0xE402).icon(Qt::red).name(), QStringLiteral("Material Icons:e5d3"));
  }

  void hooksPaintTheirColoursInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void hooksPaintTheirColoursInBothThemes() {
    QFETCH(bool, dark);
    const AppTheme& theme = dark ? AppTheme::dark() : AppTheme::light();
    AppTheme::apply(theme);
    // Compared by address: the current theme must be the very object that was applied, not an
    // equal copy.
    QCOMPARE(&AppTheme::current(), &theme);
    // Built after the theme is applied, since the page asks for the current theme's colours while
    // it is made.
    std::unique_ptr<QWidget> page(samplePage());
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    auto* focused = page->findChild<QLineEdit*>(QStringLiteral("focusedField"));
    // A field gets the keyboard focus when its window is active, and activation may take some
    // turns of the event loop, hence the retrying check below.
    page->activateWindow();
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());

    QCOMPARE(centreOf(page->findChild<QPushButton*>(QStringLiteral("button_primary"))), AppColors::brandBlue);
    QCOMPARE(centreOf(page->findChild<QPushButton*>(QStringLiteral("button_destructive"))), AppColors::red);
    auto* card = page->findChild<QFrame*>(QStringLiteral("card"));
    const QImage cardImage = card->grab().toImage();
    // Eight pixels above the bottom edge lies within the card's bottom margin of 20, so this meets
    // the card's own surface and none of its children.
    QCOMPARE(cardImage.pixelColor(cardImage.width() / 2, cardImage.height() - 8), theme.colors().surface);
    // Row 0 is the border itself, and the middle column keeps clear of the corners.
    QCOMPARE(cardImage.pixelColor(cardImage.width() / 2, 0), theme.colors().outline);
    const QImage fieldImage = focused->grab().toImage();
    // Rows 0 and 1 must both be blue: the border of a focused field is at least two pixels thick.
    QCOMPARE(fieldImage.pixelColor(fieldImage.width() / 2, 0), AppColors::brandBlue);
    QCOMPARE(fieldImage.pixelColor(fieldImage.width() / 2, 1), AppColors::brandBlue);

    // Saves one picture for each theme to look at; nothing here compares it.
    testenv::saveShot(page.get(),
                      QStringLiteral("varnok_look_%1").arg(dark ? QStringLiteral("dark") : QStringLiteral("light")));
  }
};

VARNOK_TEST_MAIN(ThemeTest)
#include "theme_test.moc"
