// What a system message's card says and offers: the title of each kind (the first flag
// in the kinds' order), the bodies composed from the loan, withdrawal and transaction
// fields with their numbers, the fall-back text, who sees which decision buttons, and
// the card's size and hit areas for a width.
#include "core/theme/app_fonts.h"
#include "features/chat/presentation/widgets/system_message_card.h"
#include "support/test_main.h"

#include <QTest>

namespace {

// A message as the service sends it, with the sender "Peter".
ChatMessage fromWire(const QByteArray& fields) {
  // Goes through ChatMessage::fromJson, so the tests cover the reading of the fields along with
  // the card. The sender is filled in only when the fields name none.
  Json m = json::parse(fields);
  m["id"] = "m1";
  if (!m.contains("senderName")) m["senderName"] = "Peter";
  return ChatMessage::fromJson(m);
}

// Only the admin matters to the card's rights. An empty id stands for a group without an admin.
BusinessGroup groupRunBy(const QString& adminId) {
  BusinessGroup g;
  g.id = QStringLiteral("g1");
  g.adminID = adminId;
  return g;
}

// Writes buttons as label:action, with a star on the filled one, so a single comparison checks
// order, wording, action and emphasis: "Reject:reject Approve:approve*". No buttons give an empty
// string.
QString describe(const QList<DecisionButton>& buttons) {
  QStringList parts;
  for (const DecisionButton& b : buttons)
    parts << b.label + u':' + b.action + (b.filled ? QStringLiteral("*") : QString());
  return parts.join(u' ');
}

// The size is part of the height test's sums: 14 px at a line height of 1.4 is 19.6 px a line.
QFont baseFont() { return AppFonts::font(14); }

}  // namespace

// Titles, bodies, rights and widths are asked of static functions, with no widget. Heights, the
// progress bar and hit areas need a card built for a message, a group, a user and a progress.
class SpecialMessageCardTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The fonts must be loaded before the card is measured, or the heights would come from a
  // substitute font.
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void theTitleIsTheFirstFlagsInTheKindsOrder_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("kind");  // -1: none
    QTest::newRow("loan request") << QByteArray(R"({"isLoanRequest": true})") << "💸 New Loan Request"
                                  << int(SpecialCardKind::loanRequest);
    QTest::newRow("loan approval") << QByteArray(R"({"isLoanApprovalRequest": true})") << "📋 Loan Approval Request"
                                   << int(SpecialCardKind::loanApprovalRequest);
    QTest::newRow("withdrawal") << QByteArray(R"({"isMemberWithdrawalRequest": true})") << "🏦 Withdrawal Request"
                                << int(SpecialCardKind::withdrawalRequest);
    QTest::newRow("transaction") << QByteArray(R"({"isMemberAccountTransactionCard": true})") << "💳 Account Transaction"
                                 << int(SpecialCardKind::accountTransaction);
    QTest::newRow("ai report") << QByteArray(R"({"isAiReport": true})") << "🤖 AI Business Report"
                               << int(SpecialCardKind::aiReport);
    QTest::newRow("ai analysis") << QByteArray(R"({"isAiAnalysis": true})") << "✨ AI Analysis"
                                 << int(SpecialCardKind::aiAnalysis);
    QTest::newRow("guarantor invitation") << QByteArray(R"({"isGuarantorInvitation": true})")
                                          << "🤝 Guarantor Invitation" << int(SpecialCardKind::guarantorInvitation);
    // The shield carries no presentation selector.
    QTest::newRow("guarantor notification")
        << QByteArray(R"({"isGuarantorNotification": true})") << QString::fromUcs4(U"\U0001F6E1 Guarantor Notification")
        << int(SpecialCardKind::guarantorNotification);
    QTest::newRow("extension") << QByteArray(R"({"isExtensionRequest": true})") << "⏳ Extension Request"
                               << int(SpecialCardKind::extensionRequest);
    QTest::newRow("review") << QByteArray(R"({"isReviewRequest": true})") << "⭐ Review Request"
                            << int(SpecialCardKind::reviewRequest);
    // With no flag there is still a title, but no kind, so the card does not handle the message.
    QTest::newRow("no flag") << QByteArray(R"({"message": "hi"})") << "💬 Message" << -1;
    // The invitation stands first in the JSON, yet the approval wins: precedence comes from the
    // order of the kinds, not from the order of the fields.
    QTest::newRow("approval and invitation") << QByteArray(R"({"isGuarantorInvitation": true,
        "isLoanApprovalRequest": true})") << "📋 Loan Approval Request"
                                             << int(SpecialCardKind::loanApprovalRequest);
    QTest::newRow("request before approval") << QByteArray(R"({"isLoanApprovalRequest": true, "isLoanRequest": true})")
                                             << "💸 New Loan Request" << int(SpecialCardKind::loanRequest);
    QTest::newRow("review last") << QByteArray(R"({"isReviewRequest": true, "isExtensionRequest": true})")
                                 << "⏳ Extension Request" << int(SpecialCardKind::extensionRequest);
  }
  void theTitleIsTheFirstFlagsInTheKindsOrder() {
    QFETCH(QByteArray, fields);
    QFETCH(QString, title);
    QFETCH(int, kind);
    const ChatMessage m = fromWire(fields);
    QCOMPARE(SpecialMessageCard::title(m), title);
    const auto found = SpecialMessageCard::kindOf(m);
    // A missing kind becomes -1 to fit the table's column, and handles() must be true exactly when
    // there is a kind.
    QCOMPARE(found ? int(*found) : -1, kind);
    QCOMPARE(SpecialMessageCard::handles(m), kind != -1);
  }

  void theBodyIsTheFirstRuleThatApplies_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("body");
    // Once the details are there, the message's own text is ignored, and the name in the details
    // goes before the message's sender. Amounts are shown whole, the interest with one decimal,
    // and the status in capitals.
    QTest::newRow("loan request in full")
        << QByteArray(R"({"isLoanRequest": true, "message": "Loan request", "loanRequestModel": {"amount": 20000,
            "interestRate": 10, "totalRepayment": 22000, "repaymentPeriod": "3 months", "purpose": "School fees",
            "status": "approved", "senderName": "Grace Wanjiru"}})")
        << "Grace Wanjiru has requested a loan:\nAmount: KES 20000\nInterest: 10.0%\nRepayment: KES 22000\n"
           "Period: 3 months\nPurpose: School fees\nStatus: APPROVED";
    // An empty object still counts as details: missing figures read as 0, a missing status as
    // PENDING, and the name falls back to the sender. The period and purpose lines are left out.
    QTest::newRow("loan request with nothing in it")
        << QByteArray(R"({"isLoanRequest": true, "loanRequestModel": {}})")
        << "Peter has requested a loan:\nAmount: KES 0\nInterest: 0.0%\nRepayment: KES 0\nStatus: PENDING";
    // Halves go up: 2500.5 gives 2501 and 12.25 gives 12.3, where rounding to even would give 2500
    // and 12.2. A large total is written out in digits, and an empty purpose or period drops its
    // line just as a missing one does.
    QTest::newRow("loan figures rounded half up, no separators, no exponent")
        << QByteArray(R"({"isLoanRequest": true, "loanRequestModel": {"amount": 2500.5, "interestRate": 12.25,
            "totalRepayment": 12345678.9, "purpose": "", "repaymentPeriod": ""}})")
        << "Peter has requested a loan:\nAmount: KES 2501\nInterest: 12.3%\nRepayment: KES 12345679\n"
           "Status: PENDING";
    // Text that reads as a number is used as one. Text or a boolean that does not becomes a dash,
    // which keeps an unreadable figure apart from a missing one, shown as 0. A status that is a
    // number is shown as its digits.
    QTest::newRow("loan figures given as text")
        << QByteArray(R"({"isLoanRequest": true, "loanRequestModel": {"amount": "15000", "interestRate": "x",
            "totalRepayment": true, "status": 3}})")
        << "Peter has requested a loan:\nAmount: KES 15000\nInterest: —%\nRepayment: KES —\nStatus: 3";
    // Without details nothing is composed: the message's text is used, and the fixed sentence when
    // there is no text either.
    QTest::newRow("loan request without details")
        << QByteArray(R"({"isLoanRequest": true, "message": "Please see my request"})") << "Please see my request";
    QTest::newRow("loan request without details or text")
        << QByteArray(R"({"isLoanRequest": true})") << "View in the mobile app for full details.";
    // Details of the wrong type count as none, so this row ends at the same sentence as the one
    // above.
    QTest::newRow("loan details that are no object")
        << QByteArray(R"({"isLoanRequest": true, "loanRequestModel": "20000"})")
        << "View in the mobile app for full details.";
    // Unlike the loan's figures, withdrawal and transaction amounts carry two decimals.
    QTest::newRow("withdrawal in full")
        << QByteArray(R"({"isMemberWithdrawalRequest": true, "memberWithdrawalMemberName": "Grace Wanjiru",
            "memberWithdrawalAmount": 5000, "memberWithdrawalReason": "Medical bill",
            "memberWithdrawalStatus": "pending"})")
        << "Grace Wanjiru requested a withdrawal of KES 5000.00\nReason: Medical bill\nStatus: PENDING";
    // The double nearest to 2.675 lies slightly below it, so plain formatting to two decimals
    // would give 2.67; the card must show 2.68. A missing status drops its line here and does not
    // become PENDING as it does for a loan.
    QTest::newRow("withdrawal by the sender, no reason or status")
        << QByteArray(R"({"isMemberWithdrawalRequest": true, "memberWithdrawalAmount": 2.675})")
        << "Peter requested a withdrawal of KES 2.68";
    QTest::newRow("transaction")
        << QByteArray(R"({"isMemberAccountTransactionCard": true, "memberAccountMemberName": "Grace Wanjiru",
            "memberAccountTransactionType": "Deposit", "memberAccountTransactionAmount": 1500})")
        << "Grace Wanjiru\nDEPOSIT: KES 1500.00";
    // A transaction has no fall-back to the sender: without a member name the first line stays
    // empty, and the line break before the type remains.
    QTest::newRow("transaction without a name")
        << QByteArray(R"({"isMemberAccountTransactionCard": true, "memberAccountTransactionType": "withdrawal",
            "memberAccountTransactionAmount": 0.1})")
        << "\nWITHDRAWAL: KES 0.10";
    // The analysis text goes before the message's text, which is used only when the analysis is
    // missing, as in the next row.
    QTest::newRow("analysis") << QByteArray(R"({"isAiAnalysis": true, "message": "m", "aiAnalysisText": "Sales up"})")
                              << "Sales up";
    QTest::newRow("analysis without its text")
        << QByteArray(R"({"isAiAnalysis": true, "message": "See the report"})") << "See the report";
    // The sentence is made from the sender and the guarantor's name only when the message has no
    // text of its own, as the row after it shows.
    QTest::newRow("invitation without text")
        << QByteArray(R"({"isGuarantorInvitation": true, "requestedGuarantorName": "Jane"})")
        << "Peter invited Jane to be a loan guarantor.";
    QTest::newRow("invitation with text")
        << QByteArray(R"({"isGuarantorInvitation": true, "message": "Please guarantee my loan"})")
        << "Please guarantee my loan";
    QTest::newRow("notification without text")
        << QByteArray(R"({"isGuarantorNotification": true})") << "You were selected as a guarantor for a loan.";
    QTest::newRow("approval request") << QByteArray(R"({"isLoanApprovalRequest": true, "message": "Faith asks"})")
                                      << "Faith asks";
    QTest::newRow("report without text") << QByteArray(R"({"isAiReport": true})")
                                         << "View in the mobile app for full details.";
    QTest::newRow("extension") << QByteArray(R"({"isExtensionRequest": true, "message": "Two more weeks"})")
                               << "Two more weeks";
    // The body's order is not the title's: a withdrawal comes before an approval request.
    QTest::newRow("approval and withdrawal")
        << QByteArray(R"({"isLoanApprovalRequest": true, "isMemberWithdrawalRequest": true, "message": "m",
            "memberWithdrawalAmount": 10})")
        << "Peter requested a withdrawal of KES 10.00";
  }
  void theBodyIsTheFirstRuleThatApplies() {
    QFETCH(QByteArray, fields);
    QFETCH(QString, body);
    QCOMPARE(SpecialMessageCard::body(fromWire(fields)), body);
  }

  // Rights depend on the kind: an approval request is decided by the group's admin, an invitation
  // by the guarantor it names. In the rows the admin comes before the user looking at the card.
  void onlyTheOneEntitledSeesTheDecision_data() {
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("adminId");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<int>("progress");
    QTest::addColumn<QString>("buttons");
    const QByteArray approval = R"({"isLoanApprovalRequest": true, "message": "m"})";
    const QByteArray invitation = R"({"isGuarantorInvitation": true, "requestedGuarantorId": "u2"})";
    const int none = int(DecisionProgress::None);
    QTest::newRow("the admin on an approval request") << approval << "u1"
                                                      << "u1" << none << "Reject:reject Approve:approve*";
    QTest::newRow("a member on an approval request") << approval << "u1"
                                                     << "u2" << none << "";
    // An outcome takes the buttons away even from the one entitled to decide.
    QTest::newRow("the admin once decided")
        << QByteArray(R"({"isLoanApprovalRequest": true, "actionStatus": "approved"})") << "u1"
        << "u1" << none << "";
    // The buttons are gone while the decision is being sent and also once the service has taken
    // it, so it cannot be sent twice before the outcome arrives.
    QTest::newRow("the admin while posting") << approval << "u1"
                                             << "u1" << int(DecisionProgress::Posting) << "";
    QTest::newRow("the admin once the service took it") << approval << "u1"
                                                        << "u1" << int(DecisionProgress::AwaitingOutcome) << "";
    QTest::newRow("the guarantor") << invitation << "u1"
                                   << "u2" << none << "Decline:decline Accept:accept*";
    // The user here is neither the admin nor the guarantor, who are both u2.
    QTest::newRow("another user on an invitation") << invitation << "u2"
                                                   << "u3" << none << "";
    // Running the group gives no right to answer an invitation for someone else.
    QTest::newRow("the admin on an invitation to another") << invitation << "u1"
                                                           << "u1" << none << "";
    QTest::newRow("the guarantor once declined")
        << QByteArray(R"({"isGuarantorInvitation": true, "requestedGuarantorId": "u2", "actionStatus": "declined"})")
        << "u1"
        << "u2" << none << "";
    QTest::newRow("the guarantor while posting") << invitation << "u1"
                                                 << "u2" << int(DecisionProgress::Posting) << "";
    // Decided at the loan action, which is the admin's: the guarantor gets no button
    // the service would refuse.
    QTest::newRow("approval and invitation, the admin")
        << QByteArray(R"({"isLoanApprovalRequest": true, "isGuarantorInvitation": true, "requestedGuarantorId": "u2"})")
        << "u1"
        << "u1" << none << "Reject:reject Approve:approve*";
    QTest::newRow("approval and invitation, the guarantor")
        << QByteArray(R"({"isLoanApprovalRequest": true, "isGuarantorInvitation": true, "requestedGuarantorId": "u2"})")
        << "u1"
        << "u2" << none << "";
    // The two empty ids are equal, so comparing them alone would make a signed-out user the admin.
    // An empty id must match nobody.
    QTest::newRow("nobody signed in, a group without admin") << approval << ""
                                                             << "" << none << "";
    // The same holds for the guarantor: the missing id and the empty user id must not match.
    QTest::newRow("nobody signed in, an invitation to nobody")
        << QByteArray(R"({"isGuarantorInvitation": true})") << "u1"
        << "" << none << "";
    // A withdrawal offers no decision, not even to the admin while it is pending, and neither does
    // a loan request in the next row.
    QTest::newRow("the admin on a withdrawal")
        << QByteArray(R"({"isMemberWithdrawalRequest": true, "memberWithdrawalStatus": "pending"})") << "u1"
        << "u1" << none << "";
    QTest::newRow("the admin on a loan request") << QByteArray(R"({"isLoanRequest": true})") << "u1"
                                                 << "u1" << none << "";
  }
  void onlyTheOneEntitledSeesTheDecision() {
    QFETCH(QByteArray, fields);
    QFETCH(QString, adminId);
    QFETCH(QString, userId);
    QFETCH(int, progress);
    QFETCH(QString, buttons);
    const ChatMessage m = fromWire(fields);
    const auto p = DecisionProgress(progress);
    QCOMPARE(describe(SpecialMessageCard::decisionButtons(m, groupRunBy(adminId), userId, p)), buttons);
    const SpecialMessageCard card(m, QStringLiteral("09:05 PM"), groupRunBy(adminId), userId, p);
    // The bar is expected while a decision is under way and no outcome has come. With Posting on
    // an undecided request, for example, the buttons column is empty and the bar is shown in their
    // place.
    QCOMPARE(card.showsProgress(), p != DecisionProgress::None && m.actionStatus.isEmpty());
  }

  void theConfirmationNamesTheAction_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::newRow("approve") << "approve"
                             << "Approve request?";
    QTest::newRow("reject") << "reject"
                            << "Reject request?";
    QTest::newRow("accept") << "accept"
                            << "Accept request?";
    QTest::newRow("decline") << "decline"
                             << "Decline request?";
  }
  // The actions in the rows are those the decision buttons carry, so a button's action can be
  // passed on as it is to get the dialog's title.
  void theConfirmationNamesTheAction() {
    QFETCH(QString, action);
    QFETCH(QString, title);
    QCOMPARE(SpecialMessageCard::confirmationTitle(action), title);
  }

  // The card takes the room it is given up to 340 px. The least width does not push it past that
  // room: 150 px available gives 150, not 220.
  void theCardKeepsWithinItsWidths_data() {
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 900 << 340;
    QTest::newRow("between") << 300 << 300;
    QTest::newRow("at the least") << 220 << 220;
    QTest::newRow("narrower than the least, never wider than its room") << 150 << 150;
  }
  void theCardKeepsWithinItsWidths() {
    QFETCH(int, available);
    QFETCH(int, width);
    const SpecialMessageCard card(fromWire(R"({"isAiReport": true})"), QStringLiteral("09:05 PM"), groupRunBy("u1"),
                                  QStringLiteral("u1"));
    // The static width and the width of the measured size must agree, or a card could be laid out
    // at one width and painted at another.
    QCOMPARE(SpecialMessageCard::widthFor(available), width);
    QCOMPARE(card.sizeFor(available, baseFont()).width(), width);
  }

  // The card grows with its body and its outcome; the progress bar takes the buttons'
  // place, so a decision under way does not move the list.
  void theCardsHeightFollowsWhatItShows() {
    const BusinessGroup g = groupRunBy(QStringLiteral("u1"));
    const QString admin = QStringLiteral("u1");
    // Measures at a fixed 340 px with the same group and time, so two heights differ only by the
    // fields, the user or the progress passed in.
    const auto height = [&](const QByteArray& fields, const QString& user,
                            DecisionProgress p = DecisionProgress::None) {
      return SpecialMessageCard(fromWire(fields), QStringLiteral("09:05 PM"), g, user, p)
          .sizeFor(340, baseFont())
          .height();
    };
    const QByteArray approval = R"({"isLoanApprovalRequest": true, "message": "Faith asks for a loan"})";
    // The member's card has neither buttons nor outcome and is the base the other heights are held
    // against.
    const int member = height(approval, QStringLiteral("u2"));
    const int withButtons = height(approval, admin);
    QVERIFY(withButtons >= member + 36);
    // Equal heights keep the rows below in place when the admin confirms and the bar replaces the
    // buttons.
    QCOMPARE(height(approval, admin, DecisionProgress::Posting), withButtons);
    QCOMPARE(height(approval, admin, DecisionProgress::AwaitingOutcome), withButtons);
    const int decided = height(
        R"({"isLoanApprovalRequest": true, "message": "Faith asks for a loan", "actionStatus": "approved"})", admin);
    // The outcome takes some room, but less than the row of buttons, so the card shrinks once the
    // request is decided.
    QVERIFY(decided > member && decided < withButtons);
    const int twoLines = height(R"({"isAiReport": true, "message": "one\ntwo"})", admin);
    const int oneLine = height(R"({"isAiReport": true, "message": "one"})", admin);
    // A line is 14 × 1.4 = 19.6 px high; 19 leaves room for rounding down to whole pixels.
    QVERIFY(twoLines - oneLine >= 19);  // a line of 14 px text at 1.4
    // The 400 letters hold no space to break at, so the text must be broken inside the word. Were
    // it left on one line, the card would be no higher than the one-line card.
    const int wrapped =
        height(QByteArray(R"({"isAiReport": true, "message": ")") + QByteArray(400, 'w') + "\"}", admin);
    QVERIFY(wrapped > twoLines);
  }

  void aClickHitsTheButtonUnderIt() {
    const ChatMessage m = fromWire(R"({"isLoanApprovalRequest": true, "message": "Faith asks"})");
    const SpecialMessageCard card(m, QStringLiteral("09:05 PM"), groupRunBy("u1"), QStringLiteral("u1"));
    // The card is placed away from the origin, so areas worked out without the rectangle's offset
    // would fail the checks below.
    const QRect rect(QPoint(40, 100), card.sizeFor(340, baseFont()));
    const auto areas = card.buttonAreas(rect, baseFont());
    QCOMPARE(areas.size(), 2);
    QCOMPARE(areas[0].first.action, QStringLiteral("reject"));
    QCOMPARE(areas[1].first.action, QStringLiteral("approve"));
    // The order on screen is that of the list, reject on the left, and the two areas do not touch.
    QVERIFY(areas[0].second.right() < areas[1].second.left());
    QVERIFY(rect.contains(areas[0].second) && rect.contains(areas[1].second));
    QCOMPARE(card.actionAt(rect, baseFont(), areas[0].second.center()), QStringLiteral("reject"));
    QCOMPARE(card.actionAt(rect, baseFont(), areas[1].second.center()), QStringLiteral("approve"));
    // A point 3 px past the first button lies in the gap between the two and must hit neither, so
    // a slightly missed click decides nothing.
    QCOMPARE(card.actionAt(rect, baseFont(), QPoint(areas[0].second.right() + 3, areas[0].second.center().y())),
             std::nullopt);
    QCOMPARE(card.actionAt(rect, baseFont(), rect.center()), std::nullopt);

    // Busy, decided or someone else's: nothing to hit where the buttons were.
    const SpecialMessageCard posting(m, QStringLiteral("09:05 PM"), groupRunBy("u1"), QStringLiteral("u1"),
                                     DecisionProgress::Posting);
    // A card under way has the same height as one with buttons, so the same rectangle fits it, and
    // the click goes exactly where Approve was.
    QVERIFY(posting.buttonAreas(rect, baseFont()).isEmpty());
    QCOMPARE(posting.actionAt(rect, baseFont(), areas[1].second.center()), std::nullopt);
    const SpecialMessageCard member(m, QStringLiteral("09:05 PM"), groupRunBy("u1"), QStringLiteral("u2"));
    // The member's card is given the admin's rectangle and the spot of the admin's button, which
    // shows that the right to decide rules the hit test as well as the painting.
    QCOMPARE(member.actionAt(rect, baseFont(), areas[1].second.center()), std::nullopt);
  }
};

VARNOK_TEST_MAIN(SpecialMessageCardTest)
#include "system_message_card_test.moc"
