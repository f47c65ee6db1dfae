// The special cards as a member sees them, narrow and wide, in both themes and with
// motion on: every kind, an admin's undecided and decided requests, an invitation for
// the user and one for another, and a decision waiting for its outcome. What must hold for the cards
// to read well is checked; the list is then saved to VARNOK_SHOT_DIR when that is set.
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/chat/system_card_list.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QImage>

using namespace chattest;

namespace {

std::vector<Json> everyKind() {
  std::vector<Json> list;
  qint64 t = 1000;
  const auto add = [&](const char* id, Json fields) {
    Json m = message(id, t++, "");
    for (auto& [key, value] : fields.items()) m[key] = value;
    list.push_back(std::move(m));
  };
  add("loan", {{"isLoanRequest", true},
               {"loanRequestModel",
                {{"amount", 20000},
                 {"interestRate", 10},
                 {"totalRepayment", 22000},
                 {"repaymentPeriod", "3 months"},
                 {"purpose", "School fees"},
                 {"senderName", "Grace Wanjiru"}}}});
  add("approval", {{"isLoanApprovalRequest", true},
                   {"message",
                    "Faith Chebet asks for a stock loan of KES 15,000 over 2 months to buy school "
                    "uniforms for the new term."}});
  add("approved", {{"isLoanApprovalRequest", true},
                   {"message", "Peter Otieno asks for a loan of KES 4,000 over 1 month."},
                   {"actionStatus", "approved"}});
  add("posting", {{"isLoanApprovalRequest", true}, {"message", "Mary Akinyi asks for an advance of KES 3,000."}});
  add("withdrawal", {{"isMemberWithdrawalRequest", true},
                     {"memberWithdrawalMemberName", "Grace Wanjiru"},
                     {"memberWithdrawalAmount", 5000.0},
                     {"memberWithdrawalReason", "Medical bill"},
                     {"memberWithdrawalStatus", "pending"}});
  add("transaction", {{"isMemberAccountTransactionCard", true},
                      {"memberAccountMemberName", "Grace Wanjiru"},
                      {"memberAccountTransactionType", "Deposit"},
                      {"memberAccountTransactionAmount", 1500.0}});
  add("report", {{"isAiReport", true}, {"message", "Sales this week: KES 48,200, up 12% on last week."}});
  add("analysis", {{"isAiAnalysis", true}, {"aiAnalysisText", "Credit sales are a fifth of the takings."}});
  add("invitation",
      {{"isGuarantorInvitation", true}, {"requestedGuarantorId", "u1"}, {"requestedGuarantorName", "Jane"}});
  add("theirs", {{"isGuarantorInvitation", true},
                 {"requestedGuarantorId", "u3"},
                 {"requestedGuarantorName", "Esther Wambui"},
                 {"actionStatus", "accepted"}});
  add("notification", {{"isGuarantorNotification", true}});
  add("extension", {{"isExtensionRequest", true}, {"message", "Two more weeks to repay, please."}});
  add("review", {{"isReviewRequest", true}});
  return list;
}

void saveShot(QWidget* w, const QString& name) {
  testenv::saveShot(w, name);
  // The first cards at their own size, as the whole list is too tall to read at once.
  if (testenv::shotsWanted())
    testenv::saveShot(w->grab(QRect(0, 0, std::min(w->width(), 480), 760)), name + QStringLiteral("-top"));
}

bool near(const QColor& a, const QColor& b, int tolerance = 12) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace

class SpecialMessageCardLooksTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }
  void cleanup() { AppTheme::apply(AppTheme::light()); }

  void theCardsReadWellAtEveryWidthInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("motion");
    QTest::newRow("light 900") << false << 900 << false;
    QTest::newRow("dark 900, motion on") << true << 900 << true;
    QTest::newRow("light 300, motion on") << false << 300 << true;
    QTest::newRow("dark 300") << true << 300 << false;
  }
  void theCardsReadWellAtEveryWidthInBothThemes() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    QFETCH(bool, motion);
    AppTheme::apply(dark ? AppTheme::dark() : AppTheme::light());
    Motion::ScopedMotion policy(motion);
    const ThemeColors& c = AppTheme::current().colors();
    Harness h;
    h.fake.enqueue(page(everyKind()));
    CardList list(h, QSize(width, 2400));
    list.view->setFont(AppFonts::font(14));
    QTRY_COMPARE(list.model->rowCount(), 13);
    // A decision the service took, whose outcome the page after it does not carry yet.
    h.fake.enqueue(FakeHttpService::json(200, nullptr));
    h.fake.enqueue(page(everyKind()));
    list.confirm(QStringLiteral("posting"), QStringLiteral("approve"), QStringLiteral("Approve request?"));
    QTRY_COMPARE(countOf(h, "GET"), 2);
    QTRY_COMPARE(list.cards->progressOf(QStringLiteral("posting")), DecisionProgress::AwaitingOutcome);
    list.view->doItemsLayout();

    // Only the admin's undecided request and the user's invitation offer a decision.
    for (int row = 0; row < list.model->rowCount(); ++row) {
      const QString id = list.model->at(row).id;
      const bool offers = id == QLatin1String("approval") || id == QLatin1String("invitation");
      QCOMPARE(list.card(id).buttons().isEmpty(), !offers);
    }

    // The cards stay inside the list, one under the other, each within its widths.
    const int inner = list.view->viewport()->width();
    int bottom = -1;
    for (int row = 0; row < list.model->rowCount(); ++row) {
      const QRect item = list.view->visualRect(list.model->index(row));
      const QSize card = list.card(list.model->at(row).id).sizeFor(item.width() - 24, list.view->font());
      QVERIFY(card.width() <= SpecialMessageCard::kMaxWidth);
      QVERIFY(card.width() <= inner - 24);
      QVERIFY(item.top() > bottom);
      bottom = item.bottom();
    }

    // The filled button is the primary colour, the card the surface colour; the decision
    // under way shows its bar where its buttons were.
    const QImage shot = list.view->viewport()->grab().toImage();
    const QPoint approve = *list.buttonAt(QStringLiteral("approval"), QStringLiteral("approve"));
    const QPoint reject = *list.buttonAt(QStringLiteral("approval"), QStringLiteral("reject"));
    QVERIFY(reject.x() < approve.x());
    QVERIFY(near(shot.pixelColor(approve + QPoint(-14, -10)), c.primary));
    const QRect item = list.view->visualRect(list.model->index(list.rowOf(QStringLiteral("report"))));
    QVERIFY(near(shot.pixelColor(item.left() + 16, item.bottom() - 10), c.surface));
    QVERIFY(list.card(QStringLiteral("posting")).showsProgress());

    saveShot(&list.window, QStringLiteral("system-cards-%1-%2").arg(dark ? "dark" : "light").arg(width));
  }
};

VARNOK_TEST_MAIN(SpecialMessageCardLooksTest)
#include "system_message_card_looks_test.moc"
