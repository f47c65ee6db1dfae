/*
 * Exercises the shared widgets and their entrance animations through real Qt widgets, mostly shown
 * in real windows, with pixels, geometry and signals as evidence. Helpers in the unnamed namespace
 * supply a list with known row sizes, a sample card, a paint counter and a local HTTP server, and
 * the test slots build their scenes from these. Motion and theme are process-wide state, so tests
 * that depend on motion switch it for their own scope, and those that check theme colours apply
 * the light theme again first. Tests that wait poll the event loop with QTRY checks instead of
 * assuming an exact moment.
 */
#include "core/services/network_image_loader.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/chip_strip.h"
#include "shared/widgets/clear_button.h"
#include "shared/widgets/count_up_text.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_add_button.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/user_avatar.h"
#include "shared/widgets/wrapped_label.h"
#include "support/event_tally.h"
#include "support/held_workers.h"
#include "support/screen_harness.h"
#include "support/test_main.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QFrame>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStyledItemDelegate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <functional>

using namespace std::chrono_literals;

namespace {

// A padded list of rows 40 px high and 100 wide, 8 px under its top and with 80 px of room.
void padWithFortyPixelRows(PaddedListView& list, QStringListModel& model) {
  // The size is the same for every row whatever the font or style, so the callers can work out
  // scroll ranges by plain arithmetic: five rows are exactly 200 px.
  class Rows : public QStyledItemDelegate {
   public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {100, 40}; }
  };
  // A frame would take pixels from the viewport on each side, and the tests compare the viewport's
  // edges with the list's own to the pixel.
  list.setFrameShape(QFrame::NoFrame);
  // The view does not take ownership of a delegate, so the list is given as its parent to have it
  // deleted with the list.
  list.setItemDelegate(new Rows(&list));
  list.setModel(&model);
  // QMargins takes left, top, right, bottom, so the 8 lies above the rows and the 80 below them.
  list.setPadding(QMargins(16, 8, 16, 80));
}

// A small card as the lists show them: a filled, bordered frame with a name and a field.
QWidget* entranceCard() {
  // Made without a parent, because the caller hands it to the item that will animate it.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("entranceCard"));
  // The frame rule selects by object name, not by type: QLabel is itself a QFrame, so a rule for
  // QFrame would draw a second border round the name.
  card->setStyleSheet(
      QStringLiteral("#entranceCard { background: #2e7d32; border: 2px solid #1b5e20; border-radius: 8px; }"
                     "QLabel { color: white; }"));
  auto* row = new QHBoxLayout(card);
  row->addWidget(new QLabel(QStringLiteral("Amina Otieno"), card));
  auto* field = new QLineEdit(card);
  field->setFocusPolicy(Qt::ClickFocus);  // not given the focus as the window opens: no one reached it yet
  row->addWidget(field);
  card->setMinimumHeight(48);
  return card;
}

// Calls back at every paint event a widget receives.
class PaintWatch : public QObject {
 public:
  // The callback may hold references to the caller's locals, so the watch must not outlive them.
  // Destroying the watch also ends the filtering, as Qt drops a destroyed filter object.
  PaintWatch(QWidget* widget, std::function<void()> painted) : m_painted(std::move(painted)) {
    widget->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) m_painted();
    // False passes the event on, so the widget still paints and the watching changes nothing that
    // is measured.
    return false;
  }

 private:
  std::function<void()> m_painted;
};

// Serves one green 8 x 8 picture (a PNG, or another format) to every request and keeps
// what each request said.
class PictureServer : public QObject {
 public:
  // The picture is encoded once, before the server listens, so each request is answered from the
  // same finished bytes. The answers are sent from the event loop of the thread that made the
  // server, so a test has to keep that loop running while it waits.
  explicit PictureServer(const char* format = "PNG") {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(0xFF4CAF50u));
    // The buffer writes straight into m_png, which therefore holds the whole encoded picture once
    // the writer is done.
    QBuffer buffer(&m_png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(100);  // lossless where the format has both
    writer.write(image);
    m_type = QByteArray(format).toLower();
    // With no port given the system picks a free one, so tests running side by side do not
    // collide; url() reads the chosen port back.
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      // One signal may find several connections waiting, so the queue is emptied each time.
      while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // The socket is the context object of its own handler, so the connection ends with the
        // socket.
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request can arrive in several pieces. They are gathered per socket until the blank
          // line that ends the headers; answering at the first piece could record only half of
          // them.
          m_pending[socket] += socket->readAll();
          if (!m_pending[socket].contains("\r\n\r\n")) return;
          // Taking the entry out, not just reading it, leaves no answered socket's pointer behind
          // in the hash. Latin-1 maps each byte to one character, so no header byte is lost.
          requests.append(QString::fromLatin1(m_pending.take(socket)));
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/" + m_type +
                        "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(m_png.size()) + "\r\n\r\n" +
                        m_png);
          // Qt closes the connection only after the bytes still waiting have been written, so the
          // picture is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
  // The path ends in .png even when the server holds another format; what the picture really is
  // stands in the Content-Type header and in its bytes.
  [[nodiscard]] QString url() const { return QStringLiteral("http://127.0.0.1:%1/p.png").arg(m_server.serverPort()); }
  QStringList requests;

 private:
  QTcpServer m_server;
  QByteArray m_png;  // the picture's bytes, whatever its format
  QByteArray m_type;
  QHash<QTcpSocket*, QByteArray> m_pending;
};

// Gives an address where a connection is refused at once, so a failed load needs no timeout. The
// port is one the system has just handed out, and it is read before close(), since a server that
// no longer listens reports port 0.
QString refusedAddress() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();  // nothing listens there now
  return QStringLiteral("http://127.0.0.1:%1/p.png").arg(port);
}

}  // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data fills the table for the
// slot of the same name without the ending, which then runs once per row and reads its columns
// with QFETCH; the names in both must match exactly.
class WidgetsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the first test, so every widget made later is measured with these fonts and
  // this theme.
  void initTestCase() {
    AppFonts::load();
    AppTheme::apply(AppTheme::light());
  }

  void countUpTextShowsItsFinalTextAtOnceWithMotionOff_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cart total") << 7.5 << "KES "
                                << "" << 2 << "KES 7.50";
    // Checks two things at once: .891 at no decimals rounds up to 1234568, and no thousands
    // separators are put in.
    QTest::newRow("no grouping") << 1234567.891 << "KES "
                                 << "" << 0 << "KES 1234568";
    QTest::newRow("large, two decimals") << 9876543.2 << "KES "
                                         << "" << 2 << "KES 9876543.20";
    QTest::newRow("suffix") << 16.0 << ""
                            << "%" << 1 << "16.0%";
    // Plain formatting of -0.001 to two decimals keeps the minus and gives -0.00, so the widget
    // has to drop the sign of a value that rounds to zero.
    QTest::newRow("rounds to zero without a sign") << -0.001 << ""
                                                   << "" << 2 << "0.00";
  }
  // A wrapped label's kept heights follow whatever it measures with: each change made
  // after heights were asked for gives the height a fresh QLabel gives in the same state.
  void aWrappedLabelsHeightFollowsItsTextFontAndMargins_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("text") << "text";
    QTest::newRow("font") << "font";
    QTest::newRow("margins") << "margins";
    QTest::newRow("style sheet") << "sheet";
  }
  // A plain QLabel goes through the same changes beside the wrapped one and serves as the
  // reference, so no height is written down that a font or style could alter.
  void aWrappedLabelsHeightFollowsItsTextFontAndMargins() {
    QFETCH(QString, change);
    const QString text = QStringLiteral("Use Windows Hello, fingerprint, or face unlock");
    QWidget parent;
    WrappedLabel wrapped(text, &parent);
    QLabel plain(text, &parent);
    plain.setWordWrap(true);
    // Heights are asked for before the change so that there are kept ones to go stale. Coming back
    // to 120 after 240 also checks that a height kept for one width is not given for another.
    for (int width : {120, 240, 120}) QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
    // The cast gives both list elements one type, which the braced list needs to be deduced.
    for (QLabel* label : {static_cast<QLabel*>(&wrapped), &plain}) {
      if (change == QLatin1String("text")) label->setText(text + QStringLiteral(" and a good deal more besides"));
      if (change == QLatin1String("font")) {
        QFont big = label->font();
        big.setPixelSize(30);
        label->setFont(big);
      }
      if (change == QLatin1String("margins")) label->setContentsMargins(30, 0, 30, 0);
      if (change == QLatin1String("sheet")) {
        label->setStyleSheet(QStringLiteral("QLabel { font-size: 28px; padding: 0 20px; }"));
        // The parent is never shown, so nothing else would polish the label before it is measured.
        // This applies the sheet's font and padding now.
        label->ensurePolished();
      }
    }
    for (int width : {120, 240}) {
      // Without this, two labels that both answered -1, Qt's value for no height for width, would
      // pass as equal.
      QVERIFY(wrapped.heightForWidth(width) > 0);
      QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
    }
    // The narrower label must wrap onto more lines. This shows that the text really wraps at these
    // widths, so the equal heights above mean something.
    QVERIFY(wrapped.heightForWidth(120) > wrapped.heightForWidth(240));
  }

  // The text is compared straight after construction, without show() or an event loop, so any
  // counting would be caught at its first value.
  void countUpTextShowsItsFinalTextAtOnceWithMotionOff() {
    QFETCH(double, value);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    Motion::ScopedMotion off(false);
    CountUpText text(value, prefix, suffix, decimals);
    QCOMPARE(text.text(), expected);
    // As plain text, a prefix or suffix that looks like markup is shown as it is written.
    QCOMPARE(text.textFormat(), Qt::PlainText);
    text.setValue(0);
    // A later change must land at once too; the cart row, for example, goes from KES 7.50 to KES
    // 0.00 in the same call.
    QCOMPARE(text.text(), prefix + QString::number(0.0, 'f', decimals) + suffix);
  }

  void countUpTextCountsFromWhatItShowsToTheNewValue() {
    Motion::ScopedMotion motion(true);
    // The count lasts only 60 ms, which keeps the test quick while still leaving a start and an
    // end to tell apart.
    CountUpText text(200, QStringLiteral("KES "), {}, 0, 60ms);
    QCOMPARE(text.text(), QStringLiteral("KES 0"));  // counting starts when shown
    text.show();
    QTRY_COMPARE(text.text(), QStringLiteral("KES 200"));
    text.setValue(50);
    // Read before the event loop runs again, so this is the count's starting point: it goes down
    // from 200 to 50, not up from 0.
    QCOMPARE(text.shownValue(), 200.0);  // no jump back to zero
    QTRY_COMPARE(text.text(), QStringLiteral("KES 50"));
  }

  void entranceFramesFollowTheRowsDelay_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<double>("offsetY");
    // Products list: 40 ms stagger, 250 ms, from 0.12 of the row's height below.
    QTest::newRow("row 0 at its start") << 0 << 0 << 0.0 << 0.12;
    // Row 5 waits 5 x 40 = 200 ms, so 199 is the last whole millisecond at which it must still be
    // invisible and at its full offset.
    QTest::newRow("row 5 still waiting at 199 ms") << 5 << 199 << 0.0 << 0.12;
    // The wait of 200 ms plus the 250 ms of movement ends exactly at 450, and the row must be
    // fully at rest at that moment, not one frame later.
    QTest::newRow("row 5 arrived at 450 ms") << 5 << 450 << 1.0 << 0.0;
    QTest::newRow("row 0 long after") << 0 << 5000 << 1.0 << 0.0;
  }
  // The frame is a pure function of style, row and elapsed time, so no clock, widget or motion
  // setting is needed here.
  void entranceFramesFollowTheRowsDelay() {
    QFETCH(int, index);
    QFETCH(int, elapsedMs);
    QFETCH(double, opacity);
    QFETCH(double, offsetY);
    const Entrance::Frame frame =
        Entrance::frameAt(Entrance::productsList(), index, std::chrono::milliseconds(elapsedMs));
    QCOMPARE(frame.opacity, opacity);
    // The vertical offset is allowed a tiny rounding error, while the opacity is compared exactly
    // because every row of the table expects a plain 0 or 1.
    QVERIFY(qAbs(frame.offset.y() - offsetY) < 1e-9);
    QCOMPARE(frame.offset.x(), 0.0);
  }

  void aDelegatesEntranceStandsStillWithMotionOff() {
    Motion::ScopedMotion off(false);
    StaggeredEntrance entrance(Entrance::salesHistory());
    entrance.start(10);
    QVERIFY(!entrance.isRunning());
    // A default-made frame is the resting one, fully opaque and in place. The tests below compare
    // with it in the same way.
    QCOMPARE(entrance.frame(3), Entrance::Frame{});
  }

  void aDelegatesEntranceMovesOnlyTheRowsItsViewShows_data() {
    QTest::addColumn<bool>("grid");
    QTest::newRow("list") << false;
    QTest::newRow("grid") << true;
  }
  void aDelegatesEntranceMovesOnlyTheRowsItsViewShows() {
    QFETCH(bool, grid);
    Motion::ScopedMotion motion(true);
    QStringList rows;
    // At one stagger per row, 5,000 rows would keep the ticker going for minutes. That makes it
    // plain whether the rows out of sight are left out.
    for (int i = 0; i < 5000; ++i) rows << QString::number(i);
    QStringListModel model(rows);
    QListView view;
    view.setUniformItemSizes(true);
    if (grid) {
      view.setViewMode(QListView::IconMode);
      // Cells of 50 x 30 in a view of 300 x 200 put about six in a line and seven lines in sight,
      // so row 300 lies far below the screenful here as well.
      view.setGridSize(QSize(50, 30));
      view.setMovement(QListView::Static);
      view.setResizeMode(QListView::Adjust);
    }
    view.setModel(&model);
    view.resize(300, 200);
    StaggeredEntrance entrance(Entrance::salesHistory());
    // Started before the view is on screen, as a screen fills its list while it is built.
    entrance.start(&view, model.rowCount());
    // Before the view is shown, even a far row is still held at a moving frame. The check after
    // show() therefore sees a real change and not a row that was at rest all along.
    QVERIFY(entrance.frame(4000) != Entrance::Frame{});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Rows well below the screenful stand still once the view is shown...
    QTRY_COMPARE(entrance.frame(300), Entrance::Frame{});
    // ...and the ticker ends once the screenful has come in, not after 5,000 staggers.
    QTRY_VERIFY(!entrance.isRunning());
  }

  // Each frame repaints only the rows that move, and still what the window holds at every
  // frame is what a whole repaint draws: no row is left at a frame it has passed.
  void aDelegatesEntranceRepaintsOnlyWhatMovesAndLeavesNoRowBehind_data() {
    QTest::addColumn<bool>("grid");
    QTest::newRow("list") << false;
    QTest::newRow("wrapping grid") << true;
  }
  // Two pictures are compared at each step: what the window has gathered from partial repaints,
  // and the view drawn afresh. A row that moved without its old or new place being repainted makes
  // them differ.
  void aDelegatesEntranceRepaintsOnlyWhatMovesAndLeavesNoRowBehind() {
    QFETCH(bool, grid);
    Motion::ScopedMotion motion(true);
    // The test moves time on by hand, so each step is one known frame however slow the machine or
    // the window grabs are.
    Motion::ScopedFrameClock clock;
    class Fading : public QStyledItemDelegate {
     public:
      // The delegate only borrows the entrance and asks it for a frame at each paint; it keeps no
      // animation state of its own.
      Fading(const StaggeredEntrance* entrance, QObject* parent) : QStyledItemDelegate(parent), m_entrance(entrance) {}
      QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {60, 40}; }
      void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Entrance::Frame f = m_entrance->frame(index.row());
        QRectF card = QRectF(option.rect).adjusted(2, 2, -2, -2);
        // Offsets are fractions of the card's size. In the list the card is 36 px high, so 0.12
        // puts it 4.32 px lower, past the 2 px margin and into the next row. A repaint limited to
        // the row's own rectangle would leave traces there.
        card.translate(f.offset.x() * card.width(), f.offset.y() * card.height());
        // The view hands the same painter to row after row, so the opacity has to be put back or
        // it would carry over to the next one.
        painter->save();
        painter->setOpacity(f.opacity);
        painter->fillRect(card, QColor(0xFF1B5E20u));
        painter->restore();
      }

     private:
      const StaggeredEntrance* m_entrance;
    };
    QStringList rows;
    for (int i = 0; i < 300; ++i) rows << QString::number(i);
    QStringListModel model(rows);
    QListView view;
    view.setFrameShape(QFrame::NoFrame);
    view.setUniformItemSizes(true);
    if (grid) {
      view.setFlow(QListView::LeftToRight);
      view.setWrapping(true);
      view.setResizeMode(QListView::Adjust);
      view.setGridSize(QSize(60, 40));
    }
    StaggeredEntrance entrance(grid ? Entrance::posGrid() : Entrance::productsList());
    view.setItemDelegate(new Fading(&entrance, &view));
    view.setModel(&model);
    // This is how a screen joins the two: every new frame asks only for the moving rows of this
    // view to be repainted.
    QObject::connect(&entrance, &StaggeredEntrance::frameChanged, &view, [&] { entrance.repaintMoving(&view); });
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Starts as the whole viewport, so the first smaller paint replaces it. If every frame
    // repainted everything it would stay whole and fail the last check.
    QRect smallestRepaint = view.viewport()->rect();
    class Regions : public QObject {
     public:
      explicit Regions(QRect* smallest) : m_smallest(smallest) {}
      bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
          // The bounding rectangle can only overstate a region made of several pieces, so a small
          // result is real evidence of a small repaint.
          const QRect area = static_cast<QPaintEvent*>(event)->region().boundingRect();
          if (area.width() * area.height() < m_smallest->width() * m_smallest->height()) *m_smallest = area;
        }
        return false;
      }

     private:
      QRect* m_smallest;
    } regions(&smallestRepaint);
    // The filter sits on the viewport because a scroll area's contents are painted there, not on
    // the view itself.
    view.viewport()->installEventFilter(&regions);
    entrance.start(&view, model.rowCount());
    // The cap of 200 steps of 16 ms is 3.2 seconds of the entrance's time. An entrance that never
    // ends then fails the check after the loop and does not hang the test.
    for (int step = 0; step < 200 && entrance.isRunning(); ++step) {
      clock.advance(16ms);
      entrance.repaintMoving(&view);
      // The repaint is only queued until now. Posted events and then the rest are handled, so the
      // window has caught up with this frame before it is read.
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
      // Reads back the pixels the window already holds, without asking the view to draw. Both
      // pictures are brought to one format so that the comparison is of colours alone.
      const QImage shown = view.screen()->grabWindow(view.winId()).toImage().convertToFormat(QImage::Format_RGB32);
      // grab() draws the whole view again. Its full paints pass through the filter too, but they
      // cannot lower the smallest area.
      const QImage whole = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
      QCOMPARE(shown.size(), whole.size());
      if (shown != whole) QFAIL(qPrintable(QStringLiteral("frame %1 differs from a whole repaint").arg(step)));
    }
    // Tells a finished entrance from one that merely used up its steps.
    QVERIFY(!entrance.isRunning());
    QVERIFY2(smallestRepaint.height() < view.viewport()->height() / 2, "some frame repainted only what moved");
  }

  void anAnimatedListItemShowsItsChildUnchangedWithMotionOff_data() {
    QTest::addColumn<AnimatedListItem::Painting>("painting");
    QTest::newRow("live") << AnimatedListItem::Painting::Live;
    QTest::newRow("still") << AnimatedListItem::Painting::Still;
  }
  // Both ways of painting must come to the same result without motion: no wait for row 5, no
  // picture and no effect left on the child.
  void anAnimatedListItemShowsItsChildUnchangedWithMotionOff() {
    QFETCH(AnimatedListItem::Painting, painting);
    Motion::ScopedMotion off(false);
    auto* child = new QLabel(QStringLiteral("Row"));
    AnimatedListItem item(child, 5, Entrance::productsList(), painting);
    item.resize(200, 40);
    item.show();
    QVERIFY(item.hasFinished());
    QVERIFY(!item.drawsPicture());
    QCOMPARE(child->graphicsEffect(), nullptr);
    QCOMPARE(child->pos(), QPoint(0, 0));
  }

  // Both rows are shown at the same moment, so any difference between them comes from their index
  // alone: 0 x 40 ms against 5 x 40 = 200 ms.
  void anAnimatedListItemStartsAfterIndexTimesStagger() {
    Motion::ScopedMotion motion(true);
    QWidget list;
    auto* layout = new QHBoxLayout(&list);
    auto* first = new AnimatedListItem(new QLabel(QStringLiteral("0")), 0, Entrance::productsList());
    auto* sixth = new AnimatedListItem(new QLabel(QStringLiteral("5")), 5, Entrance::productsList());
    layout->addWidget(first);
    layout->addWidget(sixth);
    list.show();
    QVERIFY(first->hasStarted());
    QCOMPARE(sixth->delay(), 200ms);
    QVERIFY(!sixth->hasStarted());
    QVERIFY(sixth->child()->graphicsEffect());  // hidden until its turn
    QTRY_VERIFY(sixth->hasFinished());
    // An effect left on the child would send every later paint through an extra buffer, so the row
    // has to drop it on arrival.
    QCOMPARE(sixth->child()->graphicsEffect(), nullptr);
    QCOMPARE(sixth->child()->pos(), QPoint(0, 0));
  }

  void anAnimatedListItemRemovedBeforeItsTurnNeverStarts() {
    Motion::ScopedMotion motion(true);
    // The row's turn would come after 5 x 40 = 200 ms, so the wait of 260 ms below leaves 60 ms
    // for a forgotten timer to fire on the deleted item.
    QPointer<AnimatedListItem> item =
        new AnimatedListItem(new QLabel(QStringLiteral("5")), 5, {40ms, 250ms, {0, 0.12}});
    item->show();
    delete item.data();
    QTest::qWait(260);  // past its delay: the pending start must have gone with it
    QVERIFY(item.isNull());
  }

  void aStillEntranceDrawsTheCardAsTheLiveOneWouldWithoutPaintingIt() {
    Motion::ScopedMotion motion(true);
    // No delay, 400 ms of movement, and a start 0.3 of the height below its place, which is far
    // enough to see in the pixels.
    const EntranceStyle style{0ms, 400ms, {0.0, 0.3}};
    QWidget list;
    auto* layout = new QHBoxLayout(&list);
    layout->setContentsMargins(40, 40, 40, 40);  // the pointer, at the window's corner, stays off the rows
    auto* live = new AnimatedListItem(entranceCard(), 0, style);
    auto* still = new AnimatedListItem(entranceCard(), 0, style, AnimatedListItem::Painting::Still);
    layout->addWidget(live);
    layout->addWidget(still);
    int paintsDuring = 0;  // of the card while its picture is drawn (its pictures are such paints)
    int paintsAfter = 0;
    // The state is looked up at the moment of each paint, and the increment applies to whichever
    // counter the condition picks. The watch sits on the card inside the item, so the item drawing
    // its picture is not counted.
    PaintWatch watch(still->child(), [&] { ++(still->drawsPicture() ? paintsDuring : paintsAfter); });
    list.resize(420, 80);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Both stopped at one moment of their entrance.
    for (AnimatedListItem* item : {live, still}) {
      // Only direct children are searched, so an animation that belongs to something inside the
      // card cannot be taken for the item's own.
      auto* animation = item->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
      QVERIFY(animation);
      // Paused first, so that no timer tick can move one item on between the two grabs; both then
      // stand at 150 of 400 ms.
      animation->pause();
      animation->setCurrentTime(150);
    }
    const QImage drawnLive = live->grab().toImage();
    const QImage drawnStill = still->grab().toImage();
    QCOMPARE(still->picturesTaken(), 1);
    QVERIFY(still->drawsPicture());
    QCOMPARE(drawnStill.size(), drawnLive.size());
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < drawnLive.height(); ++y)
      for (int x = 0; x < drawnLive.width(); ++x) {
        const QColor a = drawnLive.pixelColor(x, y);
        const QColor b = drawnStill.pixelColor(x, y);
        // Blending a picture and blending live painting may round differently, so up to 2 of 255
        // steps per channel count as the same colour.
        if (std::abs(a.red() - b.red()) > 2 || std::abs(a.green() - b.green()) > 2 ||
            std::abs(a.blue() - b.blue()) > 2 || std::abs(a.alpha() - b.alpha()) > 2)
          ++differing;
        // The corner pixel shows the bare background, so whatever differs from it belongs to the
        // card. Without this count, two empty pictures would pass as equal.
        if (a != drawnLive.pixelColor(0, 0)) ++inked;
      }
    QCOMPARE(differing, 0);
    // The card is there, faded, and lower than its place: its top border not yet in sight.
    QVERIFY(inked > drawnLive.width() * drawnLive.height() / 4);
    // One pixel below the top is still background, which shows that the card stands lower than its
    // place. A card already at rest would have its border there.
    QCOMPARE(drawnLive.pixelColor(drawnLive.width() / 2, 1), drawnLive.pixelColor(0, 0));

    // Both were paused, so without this neither would ever finish.
    for (AnimatedListItem* item : {live, still})
      item->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly)->resume();
    QTRY_VERIFY(still->hasFinished());
    // Still one picture after the whole run: the entrance moves and fades the one it took at the
    // start.
    QCOMPARE(still->picturesTaken(), 1);
    QCOMPARE(paintsDuring, 1);  // the picture's: no frame of the entrance painted the card again
    QVERIFY(!still->drawsPicture());
    QCOMPARE(still->child()->pos(), QPoint(0, 0));
    QCOMPARE(still->child()->graphicsEffect(), nullptr);
    QTRY_VERIFY(paintsAfter > 0);  // the live card, at rest
  }

  void aCardThatChangesDuringAStillEntranceIsTheLiveCard_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("live");
    QTest::newRow("nothing") << "nothing" << false;
    QTest::newRow("the row is resized") << "resize" << true;
    QTest::newRow("a text inside changes") << "text" << true;
    QTest::newRow("a part inside is hidden") << "hide" << true;
    QTest::newRow("the owner says it changed") << "told" << true;
    QTest::newRow("the pointer comes onto the row") << "enter" << true;
    QTest::newRow("a key is typed into it") << "key" << true;
  }
  // Each row of the table makes one change while the item draws its picture, then checks whether
  // the item has gone over to the live card. The row that changes nothing shows that the switch is
  // not made without cause.
  void aCardThatChangesDuringAStillEntranceIsTheLiveCard() {
    QFETCH(QString, change);
    QFETCH(bool, live);
    Motion::ScopedMotion motion(true);
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    layout->setContentsMargins(40, 40, 40, 40);  // the pointer, at the window's corner, stays off the row
    // Twenty seconds keep the entrance under way through all the checks, so a live card can only
    // come from the change and not from the end of the movement.
    auto* item = new AnimatedListItem(entranceCard(), 0, {0ms, 20s, {0.0, 0.3}}, AnimatedListItem::Painting::Still);
    layout->addWidget(item);
    layout->addStretch(1);
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The change must come after the picture is taken; an earlier one would simply be part of it.
    QTRY_COMPARE(item->picturesTaken(), 1);
    QWidget* card = item->child();
    if (change == QLatin1String("resize")) list.resize(360, 200);
    if (change == QLatin1String("text"))
      card->findChild<QLabel*>()->setText(QStringLiteral("A much longer name than the one before"));
    if (change == QLatin1String("hide")) card->findChild<QLineEdit*>()->hide();
    if (change == QLatin1String("told")) item->childChanged();
    if (change == QLatin1String("enter")) {
      // The event is sent straight to the item, so the result does not depend on where the real
      // pointer stands.
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), item->mapToGlobal(QPointF(10, 10)));
      QApplication::sendEvent(item, &enter);
    }
    if (change == QLatin1String("key")) QTest::keyClick(card->findChild<QLineEdit*>(), Qt::Key_A);
    QCoreApplication::processEvents();  // the layout requests the change posted
    // Handling the first layout requests can post further ones to the parents, which this second
    // round picks up.
    QCoreApplication::processEvents();
    QCOMPARE(item->drawsPicture(), !live);
    // The change swaps what is drawn but does not cut the entrance short.
    QVERIFY(!item->hasFinished());
    // The live card goes on with the entrance where the picture was; a picture stays out.
    QCOMPARE(card->geometry().intersects(item->rect()), live);
    // The live card needs the effect for its fade, while a card that is kept out of sight behind
    // its picture needs none.
    QCOMPARE(card->graphicsEffect() != nullptr, live);
    // Ending early must leave the same state as arriving, from the picture as well as from the
    // live card.
    item->finish();
    QCOMPARE(card->pos(), QPoint(0, 0));
    QVERIFY(!item->drawsPicture());
  }

  void emptyStateShowsItsTextsAsPlainText() {
    EmptyState state(0xE9F7, QStringLiteral("No products found"), QStringLiteral("Try adjusting your filters"));
    state.resize(420, 360);
    QCOMPARE(state.icon(), char32_t(0xE9F7));
    // The labels are found by object name, so renaming them in the widget breaks this lookup.
    for (const char* name : {"emptyStateTitle", "emptyStateMessage"}) {
      auto* label = state.findChild<QLabel*>(QString::fromLatin1(name));
      QVERIFY(label);
      QCOMPARE(label->textFormat(), Qt::PlainText);
    }
    QCOMPARE(state.title(), QStringLiteral("No products found"));
    QCOMPARE(state.message(), QStringLiteral("Try adjusting your filters"));
    testenv::saveShot(&state, QStringLiteral("empty-state"));
  }

  void aUserAvatarLoadsOnlyWebAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("plain path") << "/home/user/me.png";
    QTest::newRow("other scheme") << "ftp://example.com/me.png";
    // This one has an accepted scheme and still must be refused, as there is no host to ask.
    QTest::newRow("no host") << "http:///me.png";
  }
  void aUserAvatarLoadsOnlyWebAddresses() {
    QFETCH(QString, address);
    QTemporaryDir cache;
    // A fresh cache folder for each run means that no picture kept from an earlier one can answer
    // in place of the loader.
    NetworkImageLoader loader(NetworkImageLoader::Options{cache.path()});
    UserAvatar avatar(address, QStringLiteral("JD"), 44);
    avatar.setLoader(&loader);
    QCOMPARE(avatar.shows(), UserAvatar::Shows::Initials);
    // Initials alone would also follow a load that failed. A count of zero shows that no load was
    // begun for the address.
    QCOMPARE(loader.pendingCount(), 0);
    QVERIFY(!NetworkImageLoader::isLoadable(address));
  }

  void aUserAvatarShowsInitialsAfterAFailedLoad() {
    QTemporaryDir cache;
    NetworkImageLoader loader(NetworkImageLoader::Options{cache.path()});
    UserAvatar avatar(std::nullopt, QStringLiteral("AB"), 44);
    avatar.setLoader(&loader);
    avatar.setPhotoUrl(refusedAddress());
    // Compared before the event loop runs, so the refusal cannot have come in yet.
    QCOMPARE(avatar.shows(), UserAvatar::Shows::Loading);
    QTRY_COMPARE(avatar.shows(), UserAvatar::Shows::Initials);
  }

  // The local server records the raw request, so the test can check which headers went out as well
  // as the picture that came back.
  void aUserAvatarShowsThePhotoFetchedWithoutServiceCredentials() {
    PictureServer server;
    QTemporaryDir cache;
    NetworkImageLoader loader(NetworkImageLoader::Options{cache.path()});
    UserAvatar first(std::nullopt, QStringLiteral("JD"), 120);
    UserAvatar second(std::nullopt, QStringLiteral("JD"), 44);
    first.setLoader(&loader);
    second.setLoader(&loader);
    first.setPhotoUrl(server.url());
    second.setPhotoUrl(server.url());  // the same address: one download for both
    QTRY_COMPARE(first.shows(), UserAvatar::Shows::Photo);
    QTRY_COMPARE(second.shows(), UserAvatar::Shows::Photo);
    // Two avatars of different sizes share one download, so the picture is fetched by address and
    // not by the size it is shown at.
    QCOMPARE(server.requests.size(), 1);
    // Header names are the same in any letter case, so the request is lowered before the search.
    const QString request = server.requests.first().toLower();
    QVERIFY(!request.contains(QLatin1String("authorization:")));
    QVERIFY(!request.contains(QLatin1String("x-api-key:")));
    QVERIFY(!request.contains(QLatin1String("cookie:")));
  }

  // The service accepts WebP pictures; Qt reads them through its image format plugins.
  void aWebPPictureLoadsAsAPngDoes() {
    // Checked first so that a missing plugin is reported as such and not as a load that failed for
    // no clear reason.
    QVERIFY2(QImageWriter::supportedImageFormats().contains("webp"),
             "Qt has no WebP plugin here (Debian's qt6-image-formats-plugins, see scripts/setup)");
    PictureServer server("WEBP");
    QTemporaryDir cache;
    NetworkImageLoader loader(NetworkImageLoader::Options{cache.path()});
    // waitFor runs an event loop until the load is done. The server lives on this same thread, so
    // a wait that blocked the thread would never get its answer.
    const QImage picture = QCoro::waitFor(loader.load(server.url()));
    QCOMPARE(picture.size(), QSize(8, 8));
    QCOMPARE(picture.pixelColor(4, 4), QColor(0xFF4CAF50u));
  }

  void aTappableAvatarCallsItsHandlerOnAClickInsideTheDisc() {
    int taps = 0;
    UserAvatar avatar(std::nullopt, QStringLiteral("K"), 44, [&taps] { ++taps; });
    // The disc has a radius of 22 round (22, 22), so this click is at its centre. The next, at (1,
    // 1), is about 30 px away: inside the square widget but outside the disc.
    QTest::mouseClick(&avatar, Qt::LeftButton, {}, QPoint(22, 22));
    QTest::mouseClick(&avatar, Qt::LeftButton, {}, QPoint(1, 1));  // the corner is outside the circle
    QCOMPARE(taps, 1);
  }

  void aPaintedButtonClicksOnMouseSpaceReturnAndEnterButNotOnADragOff_data() {
    QTest::addColumn<int>("key");  // 0: a mouse click
    QTest::newRow("mouse") << 0;
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("return") << int(Qt::Key_Return);
    QTest::newRow("enter") << int(Qt::Key_Enter);
  }
  void aPaintedButtonClicksOnMouseSpaceReturnAndEnterButNotOnADragOff() {
    QFETCH(int, key);
    // Draws nothing, since only focus and clicks are looked at here.
    struct Square : PaintedButton {
      void paintEvent(QPaintEvent*) override {}
    } button;
    button.resize(40, 40);
    // Tab can reach the button, but a mouse click does not take the focus away from, say, a field
    // being typed in.
    QCOMPARE(button.focusPolicy(), Qt::TabFocus);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);
    if (key == 0) {
      QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 20));
    } else {
      // keyClick sends both a press and a release. The count of one below would also catch a
      // button that clicked on each of them.
      QTest::keyClick(&button, Qt::Key(key));
    }
    QCOMPARE(clicks.size(), 1);
    // A press released outside is no click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 20));
    // The button is 40 x 40, so (60, 60) is outside it and the count stays at the one click made
    // before.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(60, 60));
    QCOMPARE(clicks.size(), 1);
  }

  void aPaddedListReachesTheBottomAndScrollsItsLastRowAboveItsRoom() {
    QStringListModel model(QStringList(30, QStringLiteral("row")));
    PaddedListView list;
    padWithFortyPixelRows(list, model);
    list.resize(300, 400);
    list.show();
    QCoreApplication::processEvents();
    // No empty band: the rows run to the list's bottom edge.
    QCOMPARE(list.viewport()->geometry().bottom(), list.height() - 1);
    // The top padding is made by moving the viewport down, so it stays in view while the rows
    // scroll; the bottom room belongs to the scrolled contents instead.
    QCOMPARE(list.viewport()->geometry().top(), 8);
    list.scrollToBottom();
    const QRect last = list.visualRect(model.index(29, 0));
    // QRect's bottom() is the last row of pixels inside, hence the + 1. In a list 400 high the
    // viewport is 392, so the last row must end at 392 - 80 = 312.
    QCOMPARE(last.bottom() + 1, list.viewport()->height() - 80);
    // A short list that fits with its room does not scroll.
    model.setStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QCoreApplication::processEvents();
    // Three rows and the room take 3 x 40 + 80 = 200 px, well under the 392 there are.
    QCOMPARE(list.verticalScrollBar()->maximum(), 0);
  }

  // Five rows of 40 px under 8 px of top padding, with 80 px of room below: a list whose
  // rows fit but whose rows and room do not comes to rest with its bar and scrolls by
  // the wheel, however close it stands to either edge.
  void aPaddedListThatFitsOnlyWithoutItsRoomComesToRestAndScrolls_data() {
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("range");
    // The range is rows plus room less the viewport: 200 + 80 - 201 = 79. In the last row of the
    // table 280 - 280 leaves 0, and the bar must go.
    QTest::newRow("a pixel over the rows") << 201 << 79;
    QTest::newRow("half the room") << 240 << 40;
    QTest::newRow("a pixel short of the room") << 279 << 1;
    QTest::newRow("rows and room fit") << 280 << 0;
  }
  void aPaddedListThatFitsOnlyWithoutItsRoomComesToRestAndScrolls() {
    QFETCH(int, viewportHeight);
    QFETCH(int, range);
    QStringListModel model(QStringList(5, QStringLiteral("row")));
    PaddedListView list;
    padWithFortyPixelRows(list, model);
    // The 8 px of top padding lie outside the viewport, so they are added to get the viewport
    // height the table asks for.
    list.resize(300, 8 + viewportHeight);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCoreApplication::processEvents();
    // Counting begins only once the first layout has settled. A list that kept showing and hiding
    // its bar, each change undoing the reason for the other, would go on sending these events
    // without end.
    testenv::EventTally busy(list.viewport(), {QEvent::Resize, QEvent::Paint, QEvent::LayoutRequest});
    QTest::qWait(300);  // nothing marks "it would have laid itself out again by now"
    QVERIFY2(busy.count() <= 2, qPrintable(QStringLiteral("%1 layouts and paints at rest").arg(busy.count())));
    QCOMPARE(list.verticalScrollBar()->maximum(), range);
    QCOMPARE(list.verticalScrollBar()->isVisible(), range > 0);
    if (range == 0) return;
    const QPoint at = list.viewport()->rect().center();
    // -120 is one notch of a common wheel, turned towards the user, which scrolls down.
    QWheelEvent wheel(at, list.viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &wheel);
    // One notch must reach the end even for the longest range, 79 px. It is polled because the
    // scrolling need not be done within the event.
    QTRY_COMPARE(list.verticalScrollBar()->value(), range);
    // With the bar at its end the last row stands just above the 80 px of room, the same rule as
    // in the long list.
    QCOMPARE(list.visualRect(model.index(4, 0)).bottom() + 1, list.viewport()->height() - 80);
  }

  // Mainly makes a picture to be looked at; the checks only establish that the sheet was shown and
  // could be drawn.
  void avatarsAndAnEmptyStateLookRight() {
    QWidget sheet;
    sheet.setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(&sheet);
    layout->addWidget(new UserAvatar(std::nullopt, QStringLiteral("JD"), 120));
    layout->addWidget(new UserAvatar(std::nullopt, QStringLiteral("K"), 44));
    // The address refuses connections, so no photo can turn up and change the picture between
    // runs.
    auto* loading = new UserAvatar(refusedAddress(), QStringLiteral("?"), 64);
    layout->addWidget(loading);
    layout->addWidget(new EmptyState(0xEE54, QStringLiteral("No customers found"),
                                     QStringLiteral("Add customers to track debts and sales")));
    sheet.resize(760, 320);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    testenv::saveShot(&sheet, QStringLiteral("avatars"));
    QVERIFY(!sheet.grab().isNull());
  }

  void aFloatingAddButtonKeepsToItsCornerAsItsScreenResizes_data() {
    QTest::addColumn<bool>("labelled");
    QTest::addColumn<int>("inset");
    QTest::newRow("round") << false << FloatingAddButton::kInset;
    QTest::newRow("round, wider inset") << false << 24;
    QTest::newRow("labelled") << true << FloatingAddButton::kInset;
  }
  // The button has to follow its parent's size without a layout, and stay on top of siblings made
  // before and after it.
  void aFloatingAddButtonKeepsToItsCornerAsItsScreenResizes() {
    QFETCH(bool, labelled);
    QFETCH(int, inset);
    AppTheme::apply(AppTheme::light());
    QWidget screen;
    screen.resize(420, 320);
    auto* list = new QListView(&screen);  // a sibling made earlier lies below it
    list->setGeometry(0, 0, 420, 320);
    auto* add =
        new FloatingAddButton(QStringLiteral("Add Stock"), &screen,
                              labelled ? FloatingAddButton::Shape::Labelled : FloatingAddButton::Shape::Round, inset);
    auto* later = new QLabel(&screen);  // and one made later too
    later->setGeometry(0, 0, 420, 320);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The second size is narrower but taller, so the button must move left and down, and a mix-up
    // of the two directions cannot cancel out.
    for (const QSize size : {QSize(420, 320), QSize(300, 500)}) {
      screen.resize(size);
      QCoreApplication::processEvents();
      // right() is the last column of pixels inside, hence the - 1: with an inset of 24 in a width
      // of 420 it is 395.
      QCOMPARE(add->geometry().right(), size.width() - inset - 1);
      QCOMPARE(add->geometry().bottom(), size.height() - inset - 1);
      // childAt() gives the topmost child at a point. The list and the later label both cover the
      // whole screen, so the button is found only if it lies above them.
      QCOMPARE(screen.childAt(add->geometry().center()), add);
    }
    if (labelled) {
      QCOMPARE(add->text(), QStringLiteral("Add Stock"));
      QVERIFY(add->width() > add->height());
    } else {
      QCOMPARE(add->size(), QSize(56, 56));
      // The round shape shows no words, so its text has to reach the user through the tooltip and
      // screen readers through the accessible name.
      QCOMPARE(add->toolTip(), QStringLiteral("Add Stock"));
      QCOMPARE(add->accessibleName(), QStringLiteral("Add Stock"));
    }
    // Filled with the primary colour beside its "+" (the theme's style, not its own).
    const QImage picture = add->grab().toImage();
    // The middle column, 8 px down, is inside the fill for both shapes: clear of the rounded
    // corners and above the sign.
    QCOMPARE(picture.pixelColor(picture.width() / 2, 8), AppTheme::current().colors().primary);
  }

  void aChipStripsChoicesFillWhenCheckedAndClearingTakesThemAwayAtOnce() {
    AppTheme::apply(AppTheme::light());
    QWidget screen;
    auto* layout = new QHBoxLayout(&screen);
    auto* strip = new ChipStrip(QStringLiteral("chips"), &screen);
    layout->addWidget(strip);
    QPushButton* all = strip->addChoice(QStringLiteral("All"), QStringLiteral("chipAll"));
    QPushButton* low = strip->addChoice(QStringLiteral("Low Stock"), QStringLiteral("chipLow"), ui::Tone::Warning);
    strip->finish();
    screen.resize(400, 60);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QCOMPARE(strip->focusPolicy(), Qt::NoFocus);  // the chips take the focus, not the strip
    all->setChecked(true);
    // Takes the colour 8 px in from the left at half height, within the chip's padding, where
    // neither the border nor the text is drawn.
    const auto fill = [](QPushButton* chip) { return chip->grab().toImage().pixelColor(8, chip->height() / 2); };
    const ThemeColors& colors = AppTheme::current().colors();
    QCOMPARE(fill(all), colors.primary);
    // An unchecked chip must not have its fill yet, or the next comparison would prove nothing
    // about checking it.
    QVERIFY(fill(low) != colors.tertiary);
    low->setChecked(true);
    QCOMPARE(fill(low), colors.tertiary);

    // A chip may clear the strip from its own click; the chips are gone from it at once.
    QPointer<QPushButton> clicked(low);
    // The strip is emptied while the clicked chip is still sending its signal. Deleting the chip
    // there would pull it from under its own click handling.
    connect(low, &QPushButton::clicked, strip, [strip] { strip->clear(); });
    QTest::mouseClick(low, Qt::LeftButton);
    // The chips are no longer children of the strip as soon as the click returns, though the
    // clicked one may still exist; its guarded pointer goes null once the event loop has deleted
    // it.
    QVERIFY(strip->findChildren<QPushButton*>().isEmpty());
    QTRY_VERIFY(clicked.isNull());
  }

  // A search field's clear button is there only while the field holds text, and a click
  // on it empties the field as the user's own edit. Every field shows the one icon, its
  // picture read on a worker; asked for before the worker has read it (the workers held
  // here, the first fields of this process), it is read where it is asked.
  void aClearButtonShowsWhileThereIsTextAndEmptiesTheField() {
    // Must come before the first field is made, so that no worker can have read the icon by the
    // time it is compared below.
    HeldWorkers held;
    QWidget screen;
    auto* layout = new QHBoxLayout(&screen);
    auto* field = new QLineEdit(&screen);
    auto* other = new QLineEdit(&screen);
    layout->addWidget(field);
    layout->addWidget(other);
    addClearButton(field);
    addClearButton(other);
    screen.resize(420, 60);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // A line edit shows each of its actions through a tool button of its own, so the right button
    // is the one whose default action is the clear action. The action is found by its object name,
    // and null is returned if the field has none.
    const auto buttonOf = [](QLineEdit* edit) -> QToolButton* {
      auto* action = edit->findChild<QAction*>(QStringLiteral("clearAction"));
      if (!action) return nullptr;
      for (QToolButton* b : edit->findChildren<QToolButton*>())
        if (b->defaultAction() == action) return b;
      return nullptr;
    };
    QToolButton* clear = buttonOf(field);
    QVERIFY(clear);
    QVERIFY(!clear->isVisible());
    QCOMPARE(clear->focusPolicy(), Qt::NoFocus);  // Tab goes on to the next control
    QVERIFY(!clear->icon().isNull());
    // Equal cache keys mean that both buttons share one icon's data, not two icons that merely
    // look alike.
    QCOMPARE(clear->icon().cacheKey(), buttonOf(other)->icon().cacheKey());
    // The picture of the style's own clear button.
    QStyleOptionFrame option;
    // The option is filled from the field so that the style picks its icon for the same state,
    // palette and screen as the button under test.
    option.initFrom(field);
    const QIcon styles = field->style()->standardIcon(QStyle::SP_LineEditClearButton, &option, field);
    QCOMPARE(clear->icon().pixmap(16).toImage(), styles.pixmap(16).toImage());
    // The comparisons that need the icon read on the spot are done; from here the workers may run.
    held.release();

    QTest::keyClicks(field, QStringLiteral("bob"));
    QTRY_VERIFY(clear->isVisible());
    QVERIFY(!buttonOf(other)->isVisible());
    QVERIFY(clear->geometry().right() > field->width() / 2);  // at the field's end
    // The spies are set up after the typing, so the letters of "bob" are not in their counts.
    QSignalSpy changed(field, &QLineEdit::textChanged);
    QSignalSpy edited(field, &QLineEdit::textEdited);
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(field->text(), QString());
    QCOMPARE(changed.size(), 1);
    // Qt sends textEdited for the user's edits but not for setText(). One signal here shows that
    // the clearing counts as an edit, and the one textChanged shows it was a single step.
    QCOMPARE(edited.size(), 1);
    QTRY_VERIFY(!clear->isVisible());
    field->setText(QStringLiteral("x"));  // text set by the program shows it too
    QTRY_VERIFY(clear->isVisible());

    // It looks as Qt's own clear button does, once that one has faded in.
    auto* own = new QLineEdit(&screen);
    layout->addWidget(own);
    own->setClearButtonEnabled(true);
    own->setText(QStringLiteral("x"));
    QToolButton* ownClear = nullptr;
    // Qt gives its own clear button no public accessor. This field has no other action, so the
    // tool button with a default action is the one.
    for (QToolButton* b : own->findChildren<QToolButton*>())
      if (b->defaultAction()) ownClear = b;
    QVERIFY(ownClear);
    QTRY_VERIFY(ownClear->isVisible());
    QCOMPARE(ownClear->size(), clear->size());
    // Polled because Qt's button fades in after it counts as visible, and the pixels match only
    // when the fade is over.
    QTRY_COMPARE(ownClear->grab().toImage(), clear->grab().toImage());
  }
};

// The class with Q_OBJECT is declared in this source file and not in a header, so the code moc
// makes for it has to be included below, after the class is complete.
VARNOK_TEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
