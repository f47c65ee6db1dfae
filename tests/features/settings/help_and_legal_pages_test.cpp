// The help page hands each contact link to the link opener exactly and opens its
// questions one by one; the privacy policy and terms of service show their titles, date
// and sections as plain text that wraps and keeps its line breaks.
#include "core/services/link_platform.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/settings/presentation/screens/help_support_screen.h"
#include "features/settings/presentation/screens/privacy_policy_screen.h"
#include "features/settings/presentation/screens/terms_of_service_screen.h"
#include "shared/widgets/snack_bar.h"
#include "support/printing_fixture.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrlQuery>

namespace {

// Replaces the api service and the link opener with the fixture's own objects, so a test can see
// which links a page asked for without anything being opened on the machine.
struct Pages : printingtest::Fixture {
  explicit Pages(QSize size = QSize(900, 760)) : Fixture(size) {
    // Both overrides capture this and hand out pointers into the fixture, so a Pages object has to
    // stay at one address while its container is in use. The container must be set before a help
    // page is built, because the page is constructed from it.
    container = std::make_unique<state::ProviderContainer>(std::vector<state::Override>{
        apiServiceProvider.overrideWith([this](state::Ref&) { return api.get(); }),
        linkOpenerProvider.overrideWith([this](state::Ref&) -> LinkOpener* { return &links; })});
  }
  // Keeps the requested links in opened. Setting answer to false before the click plays a system
  // that refuses the link.
  RecordingLinkOpener links;
};

// Collects label texts by object name, counting up from 0, and stops at the first number that has
// no label. Eleven headings are read as legalHeading_0 to legalHeading_10, and the miss at
// legalHeading_11 ends the loop. A gap in the numbering would cut the list short, which the
// section counts in the tests then show.
QStringList texts(QWidget* page, const QString& prefix) {
  QStringList out;
  for (int i = 0;; ++i) {
    auto* label = page->findChild<QLabel*>(prefix + QString::number(i));
    if (!label) return out;
    out << label->text();
  }
}

}  // namespace

class HelpAndLegalPagesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // A failed check here makes Qt Test skip the test functions, so no page is measured or
  // photographed with missing fonts.
  void initTestCase() {
    QVERIFY(AppFonts::load().isEmpty());
    AppTheme::apply(AppTheme::light());
  }
  // Runs after each test row, also a failed one, so the dark theme of one row does not leak into
  // the next.
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void eachContactTileHandsTheOpenerItsExactAddress_data() {
    QTest::addColumn<QString>("tile");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("address");
    // The subject's blank has to arrive as %20, which is why the expected address is written in
    // its encoded form.
    QTest::newRow("mail") << "emailSupportTile" << HelpSupportScreen::kSupportEmail
                          << "mailto:" + HelpSupportScreen::kSupportEmail + "?subject=Varnok%20Support";
    QTest::newRow("website") << "websiteTile" << HelpSupportScreen::kWebsite << HelpSupportScreen::kWebsite;
    QTest::newRow("windows") << "downloadWindowsTile"
                             << "Get the desktop installer" << HelpSupportScreen::kWebsite + "/download-desktop.html";
    QTest::newRow("store") << "playStoreTile"
                           << "Android app listing" << HelpSupportScreen::kStoreListing;
  }
  // Checks one tile per row: the text under it, then the one link that a click passes on.
  void eachContactTileHandsTheOpenerItsExactAddress() {
    QFETCH(QString, tile);
    QFETCH(QString, subtitle);
    QFETCH(QString, address);
    Pages p;
    p.push(new HelpSupportScreen(*p.container));
    // The subtitle label is named after its tile, as in websiteTileSubtitle for websiteTile.
    QCOMPARE(p.find<QLabel>(tile + "Subtitle")->text(), subtitle);
    QTest::mouseClick(p.find(tile), Qt::LeftButton);
    // The link may reach the opener after the click has returned, so this polls. front() below
    // needs at least one entry.
    QTRY_COMPARE(p.links.opened.size(), std::size_t(1));
    // FullyEncoded keeps the %20 of the mail row. The default form of toString() would turn it
    // into a blank and the comparison would fail.
    QCOMPARE(p.links.opened.front().toString(QUrl::FullyEncoded), address);
    // Decoding the query as a mail program would must give a real blank. A plus sign would stay a
    // plus here, and a doubly encoded blank would show up too.
    if (tile == QLatin1String("emailSupportTile"))
      QCOMPARE(QUrlQuery(p.links.opened.front()).queryItemValue("subject"), QStringLiteral("Varnok Support"));
  }

  void aLinkTheSystemRefusesLeavesThePageAsItWas() {
    Pages p;
    p.links.answer = false;
    auto* page = p.push(new HelpSupportScreen(*p.container));
    QTest::mouseClick(p.find(QStringLiteral("websiteTile")), Qt::LeftButton);
    // Waiting for the request comes first, since the two checks below would also pass if the click
    // had done nothing yet.
    QTRY_COMPARE(p.links.opened.size(), std::size_t(1));
    QCOMPARE(p.nav->currentPage(), page);
    QVERIFY(!SnackBarHost::of(p.window.get())->currentBar());
  }

  void theQuestionsOpenAndCloseEachOnItsOwn() {
    // The motion setting lasts until the end of this function. The checks after the clicks do not
    // wait, so an answer has to show or hide within the click itself.
    Motion::ScopedMotion motion(true);
    Pages p;
    p.push(new HelpSupportScreen(*p.container));
    QWidget* tiles[6];
    for (int i = 0; i < 6; ++i) {
      tiles[i] = p.find(QStringLiteral("faqTile_%1").arg(i));
      QVERIFY(tiles[i]);
      // A closed question still has its answer label in the widget tree, merely hidden, so the
      // tests look at visibility and not at existence.
      QVERIFY(!tiles[i]->findChild<QLabel*>(QStringLiteral("faqAnswer"))->isVisible());
      // The arrow's glyph property tells the two states apart: 0xE95F while closed, 0xE985 while
      // open.
      QCOMPARE(tiles[i]->findChild<QLabel*>(QStringLiteral("faqArrow"))->property("glyph").toUInt(), 0xE95Fu);
    }
    QCOMPARE(tiles[0]->findChild<QLabel*>(QStringLiteral("faqQuestion"))->text(), QStringLiteral("What is Varnok?"));
    QCOMPARE(tiles[5]->findChild<QLabel*>(QStringLiteral("faqQuestion"))->text(),
             QStringLiteral("How do savings, withdrawals, and transfers work?"));
    // Opening 4 after 1 must leave 1 open, which rules out a list that keeps a single answer open
    // at a time.
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    QTest::mouseClick(tiles[4], Qt::LeftButton);
    const auto open = [&](int i) { return tiles[i]->findChild<QLabel*>(QStringLiteral("faqAnswer"))->isVisible(); };
    QVERIFY(open(1) && open(4) && !open(0) && !open(2));
    QCOMPARE(tiles[1]->findChild<QLabel*>(QStringLiteral("faqAnswer"))->text(),
             QStringLiteral(
                 "Varnok is available on Android and Windows. iOS is marked as coming soon on the official website."));
    QCOMPARE(tiles[1]->findChild<QLabel*>(QStringLiteral("faqArrow"))->property("glyph").toUInt(), 0xE985u);
    // A second click on the same tile closes it again and must leave its open neighbour alone.
    QTest::mouseClick(tiles[1], Qt::LeftButton);
    QVERIFY(!open(1) && open(4));
    QVERIFY(p.links.opened.empty());
  }

  // In both rows the section count equals the number in the last heading, 11 and 10, so a changed
  // section needs both values updated.
  void theLegalPagesShowTheirTitleDateAndSections_data() {
    QTest::addColumn<bool>("privacy");
    QTest::addColumn<QString>("appBar");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("sections");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("privacy") << true << "Privacy Policy"
                             << "PRIVACY POLICY FOR Varnok" << 11 << "1. Introduction"
                             << "11. Contact Us";
    QTest::newRow("terms") << false << "Terms of Service"
                           << "TERMS OF SERVICE FOR Varnok" << 10 << "1. Introduction & Acceptance of Terms"
                           << "10. Contact Information";
  }
  void theLegalPagesShowTheirTitleDateAndSections() {
    QFETCH(bool, privacy);
    QFETCH(QString, appBar);
    QFETCH(QString, title);
    QFETCH(int, sections);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // The narrow window forces the text to wrap and makes the page taller than its viewport, which
    // the scroll checks below depend on.
    Pages p(QSize(380, 700));
    // The two screens are different pointer types, so one side is cast to QWidget* to give the
    // conditional a common type.
    QWidget* page = p.push(privacy ? static_cast<QWidget*>(new PrivacyPolicyScreen) : new TermsOfServiceScreen);
    // Lets pending layout work run before widths and scroll ranges are read.
    QCoreApplication::processEvents();
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), appBar);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("legalTitle"))->text(), title);
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("legalDate"))->text(), QStringLiteral("Last Updated: 2024-03-24"));
    const QStringList headings = texts(page, QStringLiteral("legalHeading_"));
    // The size is compared first because first() and last() need a list that is not empty.
    QCOMPARE(headings.size(), sections);
    QCOMPARE(headings.first(), first);
    QCOMPARE(headings.last(), last);
    const QStringList bodies = texts(page, QStringLiteral("legalBody_"));
    // Each heading needs its own body, so both lists must have the same length.
    QCOMPARE(bodies.size(), sections);
    // Plain text with its line breaks and bullets, wrapped to the narrow width.
    const QString second = bodies.at(privacy ? 1 : 2);
    // The sections looked at here, the second of the policy and the third of the terms, contain
    // both a paragraph break and bullets, so each kind of line break is covered.
    QVERIFY(second.contains(QStringLiteral("\n\n")));
    QVERIFY(second.contains(QStringLiteral("\n• ")));
    // The last section has to name the same address the help page offers, so the shared constant
    // is compared and not a copy.
    QVERIFY(bodies.last().contains(HelpSupportScreen::kSupportEmail));
    // Goes through each label of the page, headings and app bar included. One left at Qt's default
    // AutoText fails, since that mode may take text for markup and lose its line breaks.
    for (auto* label : page->findChildren<QLabel*>()) QCOMPARE(label->textFormat(), Qt::PlainText);
    auto* body = page->findChild<QLabel*>(QStringLiteral("legalBody_1"));
    QVERIFY(body->wordWrap());
    auto* scroll = page->findChild<QScrollArea*>();
    // Content no wider than the viewport means nothing has to be scrolled sideways.
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // A maximum above 0 means the text is taller than the viewport. Moving the bar to the end then
    // proves the position really changes.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QVERIFY(scroll->verticalScrollBar()->value() > 0);
  }

  void readWellWideAndNarrowInBothThemes_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << 1100 << false;
    QTest::newRow("wide dark") << 1100 << true;
    QTest::newRow("narrow light") << 380 << false;
    QTest::newRow("narrow dark") << 380 << true;
  }
  void readWellWideAndNarrowInBothThemes() {
    QFETCH(int, width);
    QFETCH(bool, dark);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    // A width of 1100 in the dark theme gives "-wide-dark", so each of the four rows saves its
    // pictures under names of its own.
    const QString suffix = QStringLiteral("-%1-%2").arg(width > 600 ? "wide" : "narrow", dark ? "dark" : "light");
    {
      // The inner scope destroys this window before the legal pages get theirs.
      Pages p(QSize(width, 900));
      p.push(new HelpSupportScreen(*p.container));
      // Opens the first answer, so that the width check and the picture include a long wrapped
      // text.
      QTest::mouseClick(p.find(QStringLiteral("faqTile_0")), Qt::LeftButton);
      QCoreApplication::processEvents();
      auto* scroll = p.nav->currentPage()->findChild<QScrollArea*>();
      QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
      testenv::saveShot(p.window.get(), QStringLiteral("help-support") + suffix);
    }
    // Each pass builds a fresh window. These passes save pictures and compare nothing, as the
    // legal pages' layout is checked in the test above.
    for (bool privacy : {true, false}) {
      Pages p(QSize(width, 760));
      p.push(privacy ? static_cast<QWidget*>(new PrivacyPolicyScreen) : new TermsOfServiceScreen);
      QCoreApplication::processEvents();
      testenv::saveShot(p.window.get(),
                        (privacy ? QStringLiteral("privacy-policy") : QStringLiteral("terms-of-service")) + suffix);
    }
  }
};

VARNOK_TEST_MAIN(HelpAndLegalPagesTest)
#include "help_and_legal_pages_test.moc"
