// A decision on a card, driven through a painted list of cards against a scripted
// service: the question and its two answers, the post to the loan or the guarantor
// action, the fetch that brings the outcome, one post per card however the fetches
// fall, a refusal's body in the snack bar, a failure on the way, and answers that come
// after the card or its list is gone.
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "features/chat/system_card_list.h"
#include "support/test_main.h"

using namespace chattest;

class SpecialMessageCardDecisionTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { QVERIFY(AppFonts::load().isEmpty()); }

  void aConfirmedDecisionIsPostedAndItsOutcomeFetched_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("approve") << "m1"
                             << "approve"
                             << "Approve request?" << QByteArray("/groups/g1/messages/m1/loan-action") << "approved";
    QTest::newRow("reject") << "m1"
                            << "reject"
                            << "Reject request?" << QByteArray("/groups/g1/messages/m1/loan-action") << "rejected";
    QTest::newRow("accept") << "m2"
                            << "accept"
                            << "Accept request?" << QByteArray("/groups/g1/messages/m2/guarantor-action") << "accepted";
    QTest::newRow("decline") << "m2"
                             << "decline"
                             << "Decline request?" << QByteArray("/groups/g1/messages/m2/guarantor-action")
                             << "declined";
  }
  void aConfirmedDecisionIsPostedAndItsOutcomeFetched() {
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(QString, title);
    QFETCH(QByteArray, path);
    QFETCH(QString, outcome);
    Harness h;
    h.fake.enqueue(page({approvalRequest(), invitation()}));
    CardList list(h);
    QTRY_VERIFY(list.rowOf(id) >= 0);
    h.fake.enqueue(FakeHttpService::text(204, {}).held());  // any 2xx is taken
    const std::string decided = outcome.toStdString();
    h.fake.enqueue(page({approvalRequest("m1", id == "m1" ? decided.c_str() : ""),
                         invitation("m2", id == "m2" ? decided.c_str() : "")}));

    list.confirm(id, action, title);
    QTRY_COMPARE(h.fake.heldCount(), 1);
    const auto post = h.requests().last();
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(post.path, path);
    QVERIFY(post.json() == (Json{{"action", action.toStdString()}}));
    // While it is on its way: the bar, no buttons.
    QCOMPARE(list.cards->progressOf(id), DecisionProgress::Posting);
    QVERIFY(list.card(id).showsProgress());
    QVERIFY(list.card(id).buttons().isEmpty());

    QVERIFY(h.fake.release());
    QTRY_COMPARE(list.card(id).message().actionStatus, outcome);
    QVERIFY(list.card(id).buttons().isEmpty());
    QVERIFY(!list.card(id).showsProgress());
    QCOMPARE(countOf(h, "POST"), 1);
    QCOMPARE(countOf(h, "GET"), 2);  // the first page, and the one after the decision
    QVERIFY(list.snackText().isEmpty());
  }

  // The modal question is the only way to a post, and anything but "Confirm" ends it.
  void cancelOrAClickOutsideSendsNothing_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel") << "cancel";
    QTest::newRow("a click on the barrier") << "barrier";
    QTest::newRow("Escape") << "escape";
  }
  void cancelOrAClickOutsideSendsNothing() {
    QFETCH(QString, how);
    Harness h;
    h.fake.enqueue(page({approvalRequest()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m1", "approve"));
    list.click(*list.buttonAt("m1", "approve"));
    QTRY_VERIFY(list.dialog());
    auto* barrier = list.window.findChild<BarrierDialog*>();
    QTRY_COMPARE(barrier->progress(), 1.0);
    if (how == "cancel") {
      QTest::mouseClick(list.dialogButton(QStringLiteral("Cancel")), Qt::LeftButton);
    } else if (how == "barrier") {
      QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(4, 4));
    } else {
      QTest::keyClick(list.dialog(), Qt::Key_Escape);
    }
    QTRY_VERIFY(list.dialogGone());
    QCOMPARE(h.requests().size(), 1);  // the first page only
    QCOMPARE(list.cards->progressOf("m1"), DecisionProgress::None);
    QVERIFY(list.buttonAt("m1", "approve"));
  }

  // The service took the decision, but the fetch asked for after it was skipped, as a
  // poll's fetch was still running, and that poll's page predates the outcome: the card
  // must not offer the decision again, and the next fetch brings the outcome.
  void aTakenDecisionIsNotOfferedAgainUntilItsOutcomeComes() {
    Harness h;
    h.fake.enqueue(page({approvalRequest()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m1", "approve"));
    const QPoint approveAt = *list.buttonAt("m1", "approve");
    h.fake.enqueue(FakeHttpService::json(200, approvalRequest()).held());  // the post
    h.fake.enqueue(page({approvalRequest()}).held());                      // a poll's page, old
    h.fake.enqueue(page({approvalRequest("m1", "approved")}));             // the next poll's

    list.confirm("m1", "approve", "Approve request?");
    QTRY_COMPARE(h.fake.heldCount(), 1);
    auto poll = list.conversation().fetchInitialPage();
    QTRY_COMPARE(h.fake.heldCount(), 2);
    QVERIFY(h.fake.release());  // the post: 200
    QTRY_COMPARE(list.cards->progressOf("m1"), DecisionProgress::AwaitingOutcome);
    QVERIFY(h.fake.release());  // the old page
    QCoro::waitFor(std::move(poll));
    QCOMPARE(list.card("m1").message().actionStatus, QString());
    QVERIFY(list.card("m1").buttons().isEmpty());
    QVERIFY(list.card("m1").showsProgress());
    // Where "Approve" stood there is nothing to press.
    list.click(approveAt);
    QVERIFY(!list.dialog());

    QCoro::waitFor(list.conversation().fetchInitialPage());
    QCOMPARE(list.card("m1").message().actionStatus, QStringLiteral("approved"));
    QVERIFY(!list.card("m1").showsProgress());
    QCOMPARE(countOf(h, "POST"), 1);
  }

  void aRefusalShowsItsBodyAndGivesTheButtonsBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("already decided") << 409 << QByteArray(R"({"error":"This request has already been decided"})");
    QTest::newRow("not the admin") << 403 << QByteArray("Only the group's admin can decide a loan request");
    QTest::newRow("a failing service, no body") << 500 << QByteArray();
  }
  void aRefusalShowsItsBodyAndGivesTheButtonsBack() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Harness h;
    h.fake.enqueue(page({approvalRequest()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m1", "reject"));
    h.fake.enqueue(FakeHttpService::text(status, body));

    list.confirm("m1", "reject", "Reject request?");
    QTRY_COMPARE(list.snackText(), QStringLiteral("Action failed: ") + QString::fromUtf8(body));
    QCOMPARE(list.cards->progressOf("m1"), DecisionProgress::None);
    QVERIFY(list.buttonAt("m1", "reject") && list.buttonAt("m1", "approve"));
    QCOMPARE(countOf(h, "GET"), 1);  // nothing fetched after a refusal
  }

  // The service is gone before the post: no answer at all. (An answer cut off after its
  // status line is no such failure: Qt may finish it as a 200 with a short body when the
  // end of the connection is read together with the headers, which happened under load.)
  void aFailureOnTheWayGivesTheButtonsBack() {
    Harness h;
    h.fake.enqueue(page({invitation()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m2", "accept"));
    h.fake.closePort();

    list.confirm("m2", "accept", "Accept request?");
    QTRY_VERIFY(!list.snackText().isEmpty());
    QVERIFY(!list.snackText().startsWith(QStringLiteral("Action failed")));
    QCOMPARE(list.cards->progressOf("m2"), DecisionProgress::None);
    QVERIFY(list.buttonAt("m2", "accept"));
    QCOMPARE(countOf(h, "GET"), 1);
  }

  // The message left the conversation while its decision was on the way: the answer
  // shows nothing and fetches nothing.
  void anAnswerForACardThatIsGoneChangesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("taken") << 200;
    QTest::newRow("refused") << 409;
  }
  void anAnswerForACardThatIsGoneChangesNothing() {
    QFETCH(int, status);
    Harness h;
    h.fake.enqueue(page({approvalRequest(), invitation()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m1", "approve"));
    h.fake.enqueue(FakeHttpService::json(status, Json{{"error", "no"}}).held());
    h.fake.enqueue(page({invitation()}));

    list.confirm("m1", "approve", "Approve request?");
    QTRY_COMPARE(h.fake.heldCount(), 1);
    QCoro::waitFor(list.conversation().fetchInitialPage());
    QCOMPARE(list.rowOf("m1"), -1);
    QVERIFY(h.fake.release());
    QTRY_VERIFY(list.cards->progressOf("m1") != DecisionProgress::Posting);
    QCOMPARE(list.cards->progressOf("m1"), status == 200 ? DecisionProgress::AwaitingOutcome : DecisionProgress::None);
    QVERIFY(list.snackText().isEmpty());
    QCOMPARE(countOf(h, "GET"), 2);
  }

  // The list (and with it the cards' state) went while the post was on the way.
  void anAnswerAfterTheListIsGoneChangesNothing() {
    Harness h;
    h.fake.enqueue(page({approvalRequest()}));
    auto list = std::make_unique<CardList>(h);
    QTRY_VERIFY(list->buttonAt("m1", "approve"));
    h.fake.enqueue(FakeHttpService::json(200, approvalRequest()).held());
    auto decision = list->cards->decide(list->model->at(0), QStringLiteral("approve"));
    QTRY_VERIFY(list->dialog());
    QPushButton* yes = list->dialogButton(QStringLiteral("Confirm"));
    QTRY_VERIFY(yes->isVisible());
    QTest::mouseClick(yes, Qt::LeftButton);
    QTRY_COMPARE(h.fake.heldCount(), 1);
    list.reset();
    QVERIFY(h.fake.release());
    QCoro::waitFor(std::move(decision));
    QCOMPARE(countOf(h, "GET"), 1);
  }

  // Users have motion on: the bar sweeps while the card waits, and stands still once
  // the outcome is in.
  void theBarSweepsWhileTheCardWaitsWithMotionOn() {
    Motion::ScopedMotion motion(true);
    Harness h;
    h.fake.enqueue(page({approvalRequest()}));
    CardList list(h);
    QTRY_VERIFY(list.buttonAt("m1", "approve"));
    h.fake.enqueue(FakeHttpService::json(200, approvalRequest()).held());
    h.fake.enqueue(page({approvalRequest("m1", "approved")}));
    list.confirm("m1", "approve", "Approve request?");
    QTRY_COMPARE(h.fake.heldCount(), 1);
    const qreal first = list.cards->progressPhase();
    QTRY_VERIFY(list.cards->progressPhase() != first);
    QVERIFY(h.fake.release());
    QTRY_COMPARE(list.card("m1").message().actionStatus, QStringLiteral("approved"));
    QTRY_COMPARE(list.cards->progressPhase(), 0.4);
  }
};

VARNOK_TEST_MAIN(SpecialMessageCardDecisionTest)
#include "system_message_card_decision_test.moc"
