#pragma once
// The staggered entrance of list rows and cards: each row fades in and slides to its place
// from an offset given in units of its own size, starting index x stagger after it is
// first shown. With motion reduced the row simply stands there.
//
//   layout->addWidget(new AnimatedListItem(card, i, Entrance::dashboardCards()));
//   layout->addWidget(new AnimatedListItem(card, i, Entrance::groupMembers(), AnimatedListItem::Painting::Still));
//
// Lists drawn by a delegate use StaggeredEntrance instead: the delegate asks it for each
// row's opacity and offset and repaints on frameChanged().
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <optional>

class QAbstractItemView;
class QTimer;
class QVariantAnimation;

struct EntranceStyle {
  std::chrono::milliseconds stagger{40};
  std::chrono::milliseconds duration{250};
  QPointF beginOffset{0.0, 0.12};  // in units of the row's width and height
};

// The entrances the screens use.
namespace Entrance {
[[nodiscard]] EntranceStyle chatMessage(bool ownMessage);  // 20 ms, 220 ms, (+-0.08, 0)
[[nodiscard]] EntranceStyle dashboardCards();              // 80 ms, 300 ms, (0, 0.15)
[[nodiscard]] EntranceStyle productsList();                // 40 ms, 250 ms, (0, 0.12)
[[nodiscard]] EntranceStyle customersList();               // 45 ms, 260 ms, (0, 0.12)
[[nodiscard]] EntranceStyle recentSales();                 // 60 ms, 250 ms, (0, 0.12)
[[nodiscard]] EntranceStyle groupMembers();                // 55 ms, 260 ms, (0, 0.12)
[[nodiscard]] EntranceStyle posGrid();                     // 30 ms, 220 ms, (0, 0.08)
[[nodiscard]] EntranceStyle salesHistory();                // 40 ms, 250 ms, (0, 0.12)
// Chat rows past the twentieth start without delay.
[[nodiscard]] constexpr int chatIndex(int index) { return index > 19 ? 0 : index; }

struct Frame {
  qreal opacity = 1.0;
  QPointF offset;  // in units of the row's size
  friend bool operator==(const Frame&, const Frame&) = default;
};
// Where a row stands `elapsed` after its list started: opacity on an ease-out curve,
// position on an ease-out cubic one, both over the duration after index x stagger.
[[nodiscard]] Frame frameAt(const EntranceStyle& style, int index, std::chrono::milliseconds elapsed);
}  // namespace Entrance

class AnimatedListItem : public QWidget {
  Q_OBJECT
 public:
  // How a row is drawn while it comes in, chosen per list.
  //  Live: the card itself under an opacity effect. The effect renders the whole card again
  //    at every frame, so only cards whose look moves while they come in (figures counting
  //    up) need it.
  //  Still: one picture of the card, taken at its first visible frame (laid out and
  //    polished by then), drawn faded and shifted; the card itself stays laid out but out
  //    of sight, so no frame paints it. Once the picture is taken, a card that changes
  //    (resized, laid out anew, restyled, shown or hidden inside, or childChanged()) or
  //    that the user reaches (pointer, click, key, focus) is the live card again for the
  //    rest of its entrance, so a stale picture never stays past the next frame.
  enum class Painting { Live, Still };

  AnimatedListItem(QWidget* child, int index, EntranceStyle style, QWidget* parent = nullptr);
  AnimatedListItem(QWidget* child, int index, EntranceStyle style, Painting painting, QWidget* parent = nullptr);

  [[nodiscard]] QWidget* child() const { return m_child; }
  [[nodiscard]] int index() const { return m_index; }
  [[nodiscard]] std::chrono::milliseconds delay() const { return m_style.stagger * m_index; }
  [[nodiscard]] bool hasStarted() const { return m_started; }
  [[nodiscard]] bool hasFinished() const { return m_finished; }
  // Jumps a running or waiting entrance to its end.
  void finish();
  // The card changed in a way none of its events tells (a picture that arrived, a value
  // painted anew): a row drawn from its picture shows the live card from now on.
  void childChanged();
  // Whether the entrance draws the card's picture rather than the card (until it ends or
  // the card changes), and how many pictures it took.
  [[nodiscard]] bool drawsPicture() const { return m_still && !m_finished; }
  [[nodiscard]] int picturesTaken() const { return m_picturesTaken; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void start();
  void apply(qreal t);
  [[nodiscard]] Entrance::Frame frameFor(qreal t) const;
  // Where the card waits while its picture is drawn: just below the row, which clips it.
  [[nodiscard]] QPoint outOfSight() const { return {0, height() + 1}; }
  void watchChild(bool on);
  void goLive();

  QWidget* m_child;  // Owned (child).
  int m_index;
  EntranceStyle m_style;
  bool m_still = false;   // drawing the picture
  bool m_taking = false;  // inside the picture's render
  int m_picturesTaken = 0;
  QPixmap m_picture;
  bool m_scheduled = false;
  bool m_started = false;
  bool m_finished = false;
  qreal m_t = 0.0;
  QPointer<QVariantAnimation> m_animation;
  QTimer* m_delay = nullptr;  // Owned (child); dies with the row, so a row gone early never starts.
};

class StaggeredEntrance : public QObject {
  Q_OBJECT
 public:
  explicit StaggeredEntrance(EntranceStyle style, QObject* parent = nullptr);

  // Starts the entrance of rows 0 .. rowCount - 1 now; rows beyond stand still.
  void start(int rowCount);
  // Starts the entrance of the rows the view shows (of rowCount in all): from the view's
  // next paint, the rows below its last visible one stand still, so a list of 50,000
  // rows animates for as long as one screenful takes, not for minutes.
  void start(QAbstractItemView* view, int rowCount);
  [[nodiscard]] Entrance::Frame frame(int row) const;
  [[nodiscard]] bool isRunning() const;
  // Repaints in `view` what the frame now due moves: the rows coming in, with the room
  // their offset takes, and those that came to rest since the last frame; the first
  // frame after a start and the last one repaint the whole viewport. Connected to
  // frameChanged() in place of the viewport's update(), a grid of forty tiles paints the
  // few that move at each frame, not all forty.
  void repaintMoving(QAbstractItemView* view);

 Q_SIGNALS:
  void frameChanged();

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  [[nodiscard]] std::chrono::milliseconds elapsed() const;
  // Cuts the rows that animate down to those the view shows.
  void measure();

  EntranceStyle m_style;
  int m_rowCount = 0;
  std::optional<std::chrono::milliseconds> m_startedAt;  // on Motion::frameTime()
  std::optional<std::chrono::milliseconds> m_repainted;  // elapsed() at the last repaintMoving, none since a start
  QTimer* m_ticker;                                      // Owned (child).
  QPointer<QAbstractItemView> m_view;                    // until its viewport first paints
};
