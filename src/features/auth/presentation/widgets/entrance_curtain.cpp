#include "features/auth/presentation/widgets/entrance_curtain.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// What the user does to a widget, or what befalls it, that can change its look.
bool changesLook(QEvent::Type type) {
  switch (type) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Enter:
    case QEvent::Leave: return true;
    default: return false;
  }
}

}  // namespace

EntranceCurtain::EntranceCurtain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("entranceCurtain"));
  // Opaque, so the live pieces beneath it are left out of every frame it covers.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  hide();
}

EntranceCurtain::~EntranceCurtain() { watchInput(false); }

int EntranceCurtain::addPiece(QWidget* piece) {
  m_pieces.push_back(Piece{piece, {}, 1.0, {}, true});
  return int(m_pieces.size()) - 1;
}

void EntranceCurtain::setPresence(int piece, QPointF offset, qreal opacity) {
  Piece& p = m_pieces.at(std::size_t(piece));
  p.offset = offset;
  p.opacity = std::clamp(opacity, 0.0, 1.0);
  place();
}

qreal EntranceCurtain::opacity(int piece) const { return m_pieces.at(std::size_t(piece)).opacity; }
QPointF EntranceCurtain::offset(int piece) const { return m_pieces.at(std::size_t(piece)).offset; }
bool EntranceCurtain::covering() const { return !isHidden(); }

bool EntranceCurtain::atRest(const Piece& piece) { return piece.opacity >= 1.0 && piece.offset.isNull(); }

QRect EntranceCurtain::drawnPlace(int piece) const { return drawnRect(m_pieces.at(std::size_t(piece))); }

QRect EntranceCurtain::drawnRect(const Piece& piece) {
  const QRect place = piece.widget->geometry();
  const QPoint shift(int(std::lround(piece.offset.x() * place.width())),
                     int(std::lround(piece.offset.y() * place.height())));
  return place.translated(shift);
}

void EntranceCurtain::place() {
  QRect cover;
  for (const Piece& piece : m_pieces) {
    if (!piece.widget || atRest(piece)) continue;
    cover |= piece.widget->geometry() | drawnRect(piece);
  }
  if (cover.isEmpty()) {
    watchInput(false);
    hide();
    // At rest the live widgets show; the pictures would only be memory.
    for (Piece& piece : m_pieces) {
      piece.picture = QPixmap();
      piece.stale = true;
    }
    return;
  }
  setGeometry(cover);
  if (isHidden()) {
    show();
    raise();
  }
  watchInput(true);
  update();
}

void EntranceCurtain::watchInput(bool on) {
  if (on == m_watchingInput) return;
  m_watchingInput = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

QBrush EntranceCurtain::backdrop() const {
  // What the page shows behind the pieces: the nearest background filled beneath them.
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (w->autoFillBackground() || w->isWindow()) return w->palette().brush(w->backgroundRole());
  }
  return palette().brush(QPalette::Window);
}

void EntranceCurtain::take(Piece& piece) {
  const qreal ratio = devicePixelRatioF();
  QPixmap picture(piece.widget->size() * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  // What rendering sends the piece (a late polish) is not a change to take again.
  m_taking = true;
  piece.widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
  m_taking = false;
  piece.picture = std::move(picture);
  piece.stale = false;
  ++m_picturesTaken;
}

void EntranceCurtain::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), backdrop());
  const QRect cover = geometry();
  for (Piece& piece : m_pieces) {
    if (!piece.widget || piece.widget->isHidden() || piece.opacity <= 0.0) continue;
    // A piece at rest inside the cover is drawn too, in its place: the cover hides it.
    const QRect drawn = drawnRect(piece);
    if (!drawn.intersects(cover)) continue;
    if (piece.stale || piece.picture.deviceIndependentSize().toSize() != piece.widget->size() ||
        piece.picture.devicePixelRatio() != devicePixelRatioF())
      take(piece);
    painter.setOpacity(piece.opacity);
    painter.drawPixmap(drawn.topLeft() - cover.topLeft(), piece.picture);
  }
}

bool EntranceCurtain::eventFilter(QObject* watched, QEvent* event) {
  // Watched only while the cover is up: every object's events pass here then.
  const QEvent::Type type = event->type();
  const bool geometry = type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Hide;
  if (m_taking || !(geometry || changesLook(type)) || !watched->isWidgetType()) return false;
  const auto* widget = static_cast<QWidget*>(watched);
  if (geometry) {
    for (Piece& piece : m_pieces) {
      if (piece.widget != widget) continue;
      if (type != QEvent::Move) piece.stale = true;
      place();
      return false;
    }
    return false;
  }
  for (Piece& piece : m_pieces) {
    // Taken again at the next frame, once the widget has handled what was done to it.
    if (piece.widget && (piece.widget == widget || piece.widget->isAncestorOf(widget))) {
      piece.stale = true;
      update();
    }
  }
  return false;
}
