#pragma once
// An entrance animation with no graphics effect over the live page: the pieces that come
// in (neighbouring widgets of one parent, such as a column's title, form and button) are
// drawn as pictures, each shifted by a fraction of its own size and faded, on an opaque
// cover of the page's background laid over them. The live widgets stay in their places
// beneath the cover, so focus, keys and clicks reach them as usual, but they are not
// painted while it lies over them (Qt leaves out what an opaque widget in front hides).
// A piece's picture is taken at the first frame and again once the piece changes size
// or the user acts on it (a key, a click, the pointer coming or going) or its look
// changes (enabled, style, palette), so what is typed shows while the page still comes
// in; the frames in between only move pictures. A piece at rest (in place and fully
// opaque) is the live widget again: the cover shrinks to the pieces still moving and
// goes once none is.
//
//   auto* entrance = new EntranceCurtain(column);  // made after the pieces, so it lies on top
//   const int title = entrance->addPiece(titleBlock);
//   entrance->setPresence(title, QPointF(0, 0.35), 0.35);  // low by a third of its height, faint
//   entrance->setPresence(title, QPointF(), 1.0);          // at rest
//
// Everything under the cover that is not a piece is hidden by it, so the pieces lie next
// to one another with nothing else between them.
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <vector>

class EntranceCurtain : public QWidget {
  Q_OBJECT
 public:
  explicit EntranceCurtain(QWidget* parent);
  ~EntranceCurtain() override;

  // `piece` is a child of the curtain's parent; pieces are drawn in the order added, the
  // last on top. Returns its number. A new piece is at rest.
  int addPiece(QWidget* piece);
  // `offset` in fractions of the piece's width and height; `opacity` from 0 to 1.
  void setPresence(int piece, QPointF offset, qreal opacity);

  [[nodiscard]] qreal opacity(int piece) const;
  [[nodiscard]] QPointF offset(int piece) const;
  // Where the piece is drawn now, in the parent's coordinates.
  [[nodiscard]] QRect drawnPlace(int piece) const;
  // Whether the cover lies over the page: some piece is still on its way.
  [[nodiscard]] bool covering() const;
  // How many pictures have been taken so far (for tests: the frames between take none).
  [[nodiscard]] int picturesTaken() const { return m_picturesTaken; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Piece {
    QPointer<QWidget> widget;
    QPointF offset;
    qreal opacity = 1.0;
    QPixmap picture;
    bool stale = true;
  };

  [[nodiscard]] static bool atRest(const Piece& piece);
  [[nodiscard]] static QRect drawnRect(const Piece& piece);
  // Lays the cover over the pieces still moving (hidden when there is none).
  void place();
  void watchInput(bool on);
  void take(Piece& piece);
  [[nodiscard]] QBrush backdrop() const;

  std::vector<Piece> m_pieces;
  bool m_watchingInput = false;
  bool m_taking = false;  // inside take()
  int m_picturesTaken = 0;
};
