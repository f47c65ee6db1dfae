/*
 * Paints a panel rising from the window's bottom edge and turns mouse drags on it into a new
 * height or a dismissal. The geometry comes from three values: the sheet's height, the drag offset
 * that pushes it down, and the overlay's progress; layoutContent() combines them and runs after
 * each change. The event filter measures a drag and passes it to dragTo(), and release() then
 * either closes the sheet or animates the offset back to zero.
 */
#include "shared/widgets/bottom_sheet.h"

#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "shared/widgets/flexible_scroll_area.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using namespace std::chrono_literals;

// The 4 px handle at 9 px leaves 9 px beneath it, which makes up the 22 px strip.
constexpr int kHandleArea = 22;
constexpr int kHandleWidth = 40;
constexpr int kHandleHeight = 4;
constexpr int kHandleTop = 9;

class SheetPanel : public QWidget {
 public:
  SheetPanel(const BottomSheet::Options& options) : m_options(options) {
    setObjectName(QStringLiteral("bottomSheet"));
    setAttribute(Qt::WA_StyledBackground, false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& colors = AppTheme::current().colors();
    const qreal r = m_options.cornerRadius;
    // Only the top corners are rounded; the lower ones stay square where the sheet meets the
    // window's edge.
    QPainterPath path;
    const QRectF box(rect());
    path.moveTo(box.left(), box.bottom() + 1);
    path.lineTo(box.left(), box.top() + r);
    path.quadTo(box.left(), box.top(), box.left() + r, box.top());
    path.lineTo(box.right() + 1 - r, box.top());
    path.quadTo(box.right() + 1, box.top(), box.right() + 1, box.top() + r);
    path.lineTo(box.right() + 1, box.bottom() + 1);
    path.closeSubpath();
    painter.fillPath(path, m_options.background.value_or(colors.surface));
    if (m_options.showHandle) {
      QColor handle = colors.mutedText;
      handle.setAlphaF(0.4);
      painter.setPen(Qt::NoPen);
      painter.setBrush(handle);
      painter.drawRoundedRect(QRectF((width() - kHandleWidth) / 2.0, kHandleTop, kHandleWidth, kHandleHeight), 2, 2);
    }
  }

 private:
  BottomSheet::Options m_options;
};

// The plain size hint knows nothing of `width`, so it is used only when neither the widget nor its
// layout can relate height to width.
int heightFor(QWidget* w, int width) {
  if (w->hasHeightForWidth()) return w->heightForWidth(width);
  if (QLayout* layout = w->layout(); layout && layout->hasHeightForWidth()) return layout->totalHeightForWidth(width);
  return w->sizeHint().height();
}

}  // namespace

BottomSheet::BottomSheet(QWidget* over, QWidget* panel, QWidget* content, Options options)
    : ModalOverlay(over, panel, options.barrierDismissible, Timing{250ms, 200ms}),
      m_options(options),
      m_userContent(content) {
  setObjectName(QStringLiteral("bottomSheetOverlay"));
  // The order matters: each clamp uses bounds already corrected, and std::clamp needs its lower
  // bound not above its upper. A minimum of 0.5 with a maximum of 0.3 gives 0.5 for both, and the
  // initial fraction then becomes 0.5 too.
  m_options.minFraction = std::clamp(m_options.minFraction, 0.0, 1.0);
  m_options.maxFraction = std::clamp(m_options.maxFraction, m_options.minFraction, 1.0);
  if (m_options.initialFraction) {
    m_options.initialFraction = std::clamp(*m_options.initialFraction, m_options.minFraction, m_options.maxFraction);
    m_fraction = *m_options.initialFraction;
  }
  auto* layout = new QVBoxLayout(panel);
  // naturalHeight() adds this same top margin to the content's height, so the two must change
  // together.
  layout->setContentsMargins(0, m_options.showHandle ? kHandleArea : m_options.cornerRadius / 2, 0, 0);
  layout->setSpacing(0);
  if (content) {
    if (m_options.initialFraction) {
      layout->addWidget(content);
    } else {
      // A content-sized sheet scrolls once its content is taller than the sheet may be.
      auto* scroll = new FlexibleScrollArea(content, panel);
      scroll->setObjectName(QStringLiteral("bottomSheetScroll"));
      layout->addWidget(scroll);
    }
    content->installEventFilter(this);
  }
  // Mouse events that a child leaves unaccepted propagate to the panel, so this filter sees drags
  // begun on passive parts of the content as well as on the handle.
  panel->installEventFilter(this);
}

BottomSheet* BottomSheet::open(QWidget* over, QWidget* content, Options options) {
  auto* panel = new SheetPanel(options);
  auto* sheet = new BottomSheet(over, panel, content, options);
  sheet->ModalOverlay::open();
  return sheet;
}

bool BottomSheet::close(const QWidget* insideSheet, QVariant result) {
  return ModalOverlay::closeEnclosing(insideSheet, std::move(result));
}

QEasingCurve BottomSheet::entranceCurve() const { return Motion::easeOutCubic(); }

int BottomSheet::minHeight() const { return qRound(m_options.minFraction * height()); }
int BottomSheet::maxHeight() const { return qRound(m_options.maxFraction * height()); }

int BottomSheet::naturalHeight(int width) const {
  const int top = m_options.showHandle ? kHandleArea : m_options.cornerRadius / 2;
  const int wanted = top + (m_userContent ? heightFor(m_userContent, width) : 0);
  return std::min(wanted, maxHeight());
}

double BottomSheet::fraction() const {
  if (height() <= 0 || !panel()) return 0.0;
  const int sheetHeight = m_options.initialFraction ? qRound(m_fraction * height()) : naturalHeight(panel()->width());
  return double(sheetHeight - m_offset) / height();
}

void BottomSheet::layoutContent() {
  QWidget* p = panel();
  if (!p) return;
  const int w = std::min(width(), m_options.maxWidth);
  const int h = m_options.initialFraction ? qRound(m_fraction * height()) : naturalHeight(w);
  // At progress 0 the panel's top lies at or below the window's bottom edge. With height 800, h
  // 400, offset 40 and progress 0.5, y is 800 - 400 + 40 + 200 = 640.
  const int y = height() - h + m_offset + qRound((1.0 - progress()) * h);
  p->setGeometry((width() - w) / 2, y, w, h);
}

void BottomSheet::progressChanged() { layoutContent(); }

// `visible` is the height the pointer asks for. A sheet with an initial fraction resizes within
// its limits, and only what falls short of the minimum becomes offset: with a 400 px minimum, 300
// gives h 400 and offset 100. A content-sized sheet keeps its height, so it can only be pushed
// down, never pulled taller.
void BottomSheet::dragTo(int visible) {
  if (m_options.initialFraction) {
    const int h = std::clamp(visible, minHeight(), maxHeight());
    // A window of zero height keeps the old fraction rather than dividing by zero.
    m_fraction = height() > 0 ? double(h) / height() : m_fraction;
    m_offset = m_options.enableDrag ? std::max(0, h - visible) : 0;
  } else {
    const int h = naturalHeight(panel()->width());
    m_offset = m_options.enableDrag ? std::clamp(h - visible, 0, h) : 0;
  }
  layoutContent();
}

void BottomSheet::release() {
  const int h = panel()->height();
  // Multiplying avoids the rounding of an integer third: for a 400 px panel an offset of 133
  // settles back (399), while 134 closes it (402). The offset is kept on closing, so the sheet
  // leaves from where it was dropped.
  if (m_offset > 0 && m_offset * 3 > h) {
    done();
    return;
  }
  settleOffset();
}

void BottomSheet::settleOffset() {
  if (m_offset == 0) return;
  // Two animations writing m_offset would pull against each other, so the running one is stopped
  // first.
  if (m_settle) m_settle->stop();
  m_settle = new QVariantAnimation(this);
  m_settle->setStartValue(m_offset);
  m_settle->setEndValue(0);
  m_settle->setDuration(150);
  m_settle->setEasingCurve(Motion::easeOutCubic());
  connect(m_settle, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_offset = v.toInt();
    layoutContent();
  });
  connect(m_settle, &QAbstractAnimation::finished, this, [this, animation = m_settle] {
    m_offset = 0;
    layoutContent();
    // The pointer is cleared only if it still names this animation, so a newer one is not
    // forgotten.
    if (m_settle == animation) m_settle = nullptr;
  });
  Motion::run(m_settle, QAbstractAnimation::DeleteWhenStopped);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_userContent && event->type() == QEvent::LayoutRequest) {
    layoutContent();
  } else if (watched == panel() && !isClosing()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        m_pressed = true;
        m_dragging = false;
        // Global coordinates are needed because the panel moves during the drag, which would shift
        // positions local to it.
        m_pressY = qRound(e->globalPosition().y());
        // The drag is measured from the height visible at the press, so a sheet caught while
        // settling does not jump.
        m_pressVisible = panel()->height() - m_offset;
        if (m_settle) m_settle->stop();
        return true;
      }
      case QEvent::MouseMove: {
        if (!m_pressed) break;
        auto* e = static_cast<QMouseEvent*>(event);
        const int dy = qRound(e->globalPosition().y()) - m_pressY;
        // Movement below the platform's drag distance is swallowed without effect. Once passed,
        // the threshold no longer applies, so the pointer may return to its start and the sheet
        // follows.
        if (!m_dragging && std::abs(dy) < QApplication::startDragDistance()) return true;
        m_dragging = true;
        // Moving down makes dy positive and the visible height smaller: pressed at 400 and moved
        // 100 down, the sheet is asked for 300.
        dragTo(m_pressVisible - dy);
        return true;
      }
      case QEvent::MouseButtonRelease: {
        if (!m_pressed) break;
        m_pressed = false;
        if (m_dragging) release();
        m_dragging = false;
        return true;
      }
      default: break;
    }
  }
  return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<QVariant> showBottomSheet(QWidget* over, QWidget* content, BottomSheet::Options options) {
  // This is a plain function, not a coroutine, so the sheet opens at the call itself, and awaiting
  // the returned task only waits for the result.
  return BottomSheet::open(over, content, options)->result();
}
