/*
 * Puts cards into a real QListView over a test harness, so a test works through painted positions
 * and mouse events instead of calling the cards directly. A notifier change replaces the model's
 * messages, and the delegate then builds each card afresh from its message to measure, paint and
 * hit-test it. A release on a button goes to the shared card state, whose change signal repaints
 * the viewport. Card lookups in the helpers need a message that is already listed, and dialog
 * lookups need an open question, so tests wait for those first.
 */
#pragma once
// A painted list of a conversation's special cards, as the message list shows them: one
// row per message, each card painted by SpecialMessageCard and its buttons handed to the
// cards' SpecialMessageCardState; the rows follow the conversation's notifier. The
// decision and looks tests drive it like a user: clicks on the buttons, the question,
// its answers and the snack bars.
#include "features/chat/chat_harness.h"
#include "features/chat/presentation/widgets/system_message_card_state.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/snack_bar.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace chattest {

// One fixed time for every card, so that measuring, painting and hit-testing all lay out the same
// text.
inline const QString kTime = QStringLiteral("09:05 PM");

// The conversation's cards, one row each, as the message list shows them.
class CardModel : public QAbstractListModel {
 public:
  void setMessages(QList<ChatMessage> messages) {
    // The swap has to stay between the two reset calls: the view drops its old rows and indexes
    // there and asks for the new row count afterwards.
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_messages.size(); }
  // Empty for every role, as the delegate reads the message itself through at().
  QVariant data(const QModelIndex&, int) const override { return {}; }
  const ChatMessage& at(int row) const { return m_messages.at(row); }

 private:
  QList<ChatMessage> m_messages;
};

// Paints each row's card and hands a click on a button to the cards' state.
class CardDelegate : public QStyledItemDelegate {
 public:
  CardDelegate(const CardModel& model, SpecialMessageCardState& cards, QObject* parent)
      : QStyledItemDelegate(parent), m_model(model), m_cards(cards) {}

  // The card sits 12 px in from each side and 4 px below the row's top: a row 480 px wide gives a
  // card 456 px wide. CardList::buttonAt repeats this arithmetic, so change both together or
  // clicks will miss the painted buttons.
  QRect cardRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const SpecialMessageCard card = m_cards.card(m_model.at(index.row()), kTime);
    return QRect(option.rect.topLeft() + QPoint(12, 4), card.sizeFor(option.rect.width() - 24, option.font));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The width comes from the viewport, since the row has no final rectangle while it is being
    // measured. The 24 and 8 px are the margins of cardRect on both sides, so a card 100 px high
    // makes a row of 108.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : 400;
    const SpecialMessageCard card = m_cards.card(m_model.at(index.row()), kTime);
    return {width, card.sizeFor(width - 24, option.font).height() + 8};
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    m_cards.card(m_model.at(index.row()), kTime)
        .paint(p, cardRect(option, index), option.font, {std::nullopt, m_cards.progressPhase()});
  }
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    // Only the release decides, so one click asks once; other events, and releases beside the
    // buttons, return false as not handled.
    if (event->type() != QEvent::MouseButtonRelease) return false;
    const ChatMessage& m = m_model.at(index.row());
    const auto action = m_cards.card(m, kTime).actionAt(cardRect(option, index), option.font,
                                                        static_cast<QMouseEvent*>(event)->position().toPoint());
    if (!action) return false;
    m_cards.requestDecision(m, *action);
    return true;
  }

 private:
  // Both are held by reference and must outlive the delegate's use of them; CardList parents all
  // three to the view.
  const CardModel& m_model;
  SpecialMessageCardState& m_cards;
};

inline BusinessGroup group() {
  BusinessGroup g;
  // The same id as in CardList's provider key; adminID matches the user id CardList gives the
  // cards.
  g.id = QStringLiteral("g1");
  g.name = QStringLiteral("Umoja");
  g.adminID = QStringLiteral("u1");  // the signed-in user
  g.isGroup = true;
  return g;
}

// An empty status stands for a request still open to a decision; a test passes "approved" or
// "rejected" to build the page that brings the outcome.
inline Json approvalRequest(const char* id = "m1", const char* status = "") {
  Json m = message(id, 100, "Faith asks for a loan of KES 15,000.");
  m["isLoanApprovalRequest"] = true;
  m["actionStatus"] = status;
  return m;
}

inline Json invitation(const char* id = "m2", const char* status = "") {
  Json m = message(id, 200, "");
  m["isGuarantorInvitation"] = true;
  m["requestedGuarantorId"] = "u1";
  m["requestedGuarantorName"] = "Jane";
  m["actionStatus"] = status;
  return m;
}

// The window with the list of the conversation's cards.
struct CardList {
  explicit CardList(Harness& h, QSize size = {480, 640}) : harness(h) {
    window.resize(size);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    view = new QListView(&window);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setMouseTracking(true);
    layout->addWidget(view);
    model = new CardModel;
    model->setParent(view);
    cards = new SpecialMessageCardState(*h.container, group(), QStringLiteral("u1"), view);
    view->setModel(model);
    view->setItemDelegate(new CardDelegate(*model, *cards, view));
    // A change in the cards' state leaves the model alone, so the viewport has to be told to
    // repaint.
    QObject::connect(cards, &SpecialMessageCardState::changed, view->viewport(), qOverload<>(&QWidget::update));
    // The callback captures this and uses the model, so it is registered only after the model
    // exists.
    subscription = h.container->listen(chatMessagesProvider(QStringLiteral("g1")),
                                       [this](auto& n) { model->setMessages(n.state().messages); });
    window.show();
  }

  ChatMessagesNotifier& conversation() { return harness.container->read(chatMessagesProvider(QStringLiteral("g1"))); }
  // Gives the first match, or -1 once the message has left the conversation.
  int rowOf(const QString& id) const {
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->at(row).id == id) return row;
    return -1;
  }
  // The id must be in the list, as rowOf's -1 is no valid row for at().
  SpecialMessageCard card(const QString& id) const { return cards->card(model->at(rowOf(id)), kTime); }
  // The centre of the card's button for `action`, in the viewport; none when it has none.
  std::optional<QPoint> buttonAt(const QString& id, const QString& action) const {
    const int row = rowOf(id);
    if (row < 0) return std::nullopt;
    const QRect item = view->visualRect(model->index(row));
    const SpecialMessageCard c = card(id);
    // The same rectangle as CardDelegate::cardRect, built on the row's current place, so the
    // result holds only until the list scrolls or its rows change.
    const QRect rect(item.topLeft() + QPoint(12, 4), c.sizeFor(item.width() - 24, view->font()));
    for (const auto& [button, area] : c.buttonAreas(rect, view->font()))
      if (button.action == action) return area.center();
    return std::nullopt;
  }
  void click(const QPoint& at) const { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at); }

  AlertDialog* dialog() const { return window.findChild<AlertDialog*>(); }
  QString dialogTitle() const { return dialog()->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(); }
  QPushButton* dialogButton(const QString& text) const {
    for (auto* b : dialog()->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  // Looks for the barrier, hidden or not, so the question counts as gone only when that object has
  // been deleted.
  bool dialogGone() const { return !window.findChild<BarrierDialog*>(); }
  QString snackText() const { return SnackBarHost::of(view)->currentText(); }

  // Clicks the button, checks the question, and answers it "Confirm".
  void confirm(const QString& id, const QString& action, const QString& title) {
    const auto at = buttonAt(id, action);
    // A failed check returns from this helper only, so the calling test may run on after it.
    QVERIFY2(at, qPrintable(action + QStringLiteral(" is not offered")));
    click(*at);
    QTRY_VERIFY(dialog());
    QCOMPARE(dialogTitle(), title);
    QCOMPARE(dialog()->findChild<QLabel*>(QStringLiteral("alertMessage"))->text(),
             QStringLiteral("This action will be recorded and cannot be silently reversed."));
    QVERIFY(dialogButton(QStringLiteral("Cancel")));
    QPushButton* yes = dialogButton(QStringLiteral("Confirm"));
    QCOMPARE(yes->property("variant").toString(), QStringLiteral("primary"));
    // The button can exist before it is shown, and a click needs it visible.
    QTRY_VERIFY(yes->isVisible());
    QTest::mouseClick(yes, Qt::LeftButton);
    QTRY_VERIFY(dialogGone());
  }

  Harness& harness;
  QWidget window;
  QListView* view;
  CardModel* model;
  SpecialMessageCardState* cards;
  // Kept last so that it is destroyed first, before the window takes down the view and the model
  // its callback uses.
  state::ProviderSubscription subscription;
};

// The requests of a method after the sign-in.
inline int countOf(const Harness& h, const QByteArray& method) {
  int n = 0;
  for (const auto& r : h.requests())
    if (r.method == method) ++n;
  return n;
}

}  // namespace chattest
