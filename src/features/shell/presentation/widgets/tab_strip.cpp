#include "features/shell/presentation/widgets/tab_strip.h"

#include "core/theme/app_icons.h"
#include "features/shell/presentation/widgets/shell_style.h"
#include "features/shell/presentation/widgets/tab_chip.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace shell {

namespace {

constexpr int kArrowWidth = 36;  // a solid part under the chevron, then a soft edge
constexpr int kArrowSolid = 24;
constexpr int kArrowFade = kArrowWidth - kArrowSolid;
constexpr char32_t kChevronLeft = LineIcon::ArrowLeft2;
constexpr char32_t kChevronRight = LineIcon::ArrowRight2;

}  // namespace

// The end of the row where more tabs lie out of sight: a soft edge with a chevron that
// brings the next hidden tab into view.
class TabStripArrow : public PaintedButton {
 public:
  TabStripArrow(Qt::Edge edge, QWidget* parent) : PaintedButton(parent), m_edge(edge) {
    setObjectName(edge == Qt::LeftEdge ? QStringLiteral("tabsScrollLeft") : QStringLiteral("tabsScrollRight"));
    setToolTip(edge == Qt::LeftEdge ? QStringLiteral("Earlier tabs") : QStringLiteral("Later tabs"));
    // The tabs themselves take the focus; Tab scrolls them into view.
    setFocusPolicy(Qt::NoFocus);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool left = m_edge == Qt::LeftEdge;
    const QColor solid = colors().surface;
    QColor clear = solid;
    clear.setAlpha(0);
    // The solid part grows over a tab cut at this end (placeArrows()); the soft edge and
    // the chevron keep their sizes.
    const int solidWidth = width() - kArrowFade;
    const QRectF body = left ? QRectF(0, 0, solidWidth, height()) : QRectF(kArrowFade, 0, solidWidth, height());
    const QRectF edge = left ? QRectF(solidWidth, 0, kArrowFade, height()) : QRectF(0, 0, kArrowFade, height());
    p.fillRect(body, solid);
    QLinearGradient g(edge.left(), 0, edge.right(), 0);
    g.setColorAt(0, left ? solid : clear);
    g.setColorAt(1, left ? clear : solid);
    p.fillRect(edge, g);
    // The chevron stands level with the tabs, which sit at the strip's foot.
    const qreal middle = (height() + kTabRowTop) / 2.0;
    const qreal centre = left ? kArrowSolid / 2.0 : width() - kArrowSolid / 2.0;
    const QRectF glyph(centre - 9, middle - 9, 18, 18);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(colors().fieldHover);
      p.drawEllipse(glyph.adjusted(-3, -3, 3, 3));
    }
    AppIcons::line(left ? kChevronLeft : kChevronRight)
        .paint(&p, glyph, underMouse() ? colors().primary : colors().mutedText);
  }

 private:
  Qt::Edge m_edge;
};

TabStrip::TabStrip(QWidget* parent) : QScrollArea(parent) {
  setObjectName(QStringLiteral("openTabs"));
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kTabBarHeight - 1);
  auto* row = new QWidget(this);
  m_row = new QHBoxLayout(row);
  m_row->setContentsMargins(ui::kGapMedium, kTabRowTop, ui::kGapMedium, 0);
  m_row->setSpacing(ui::kGapSmall);
  m_row->addStretch(1);
  setWidget(row);
  m_leftArrow = new TabStripArrow(Qt::LeftEdge, this);
  m_rightArrow = new TabStripArrow(Qt::RightEdge, this);
  connect(m_leftArrow, &QAbstractButton::clicked, this, [this] { reveal(false); });
  connect(m_rightArrow, &QAbstractButton::clicked, this, [this] { reveal(true); });
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeArrows(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeArrows(); });
}

void TabStrip::setTabs(const QList<int>& tabs, int activePosition) {
  m_tabs = tabs;
  for (auto it = m_chips.begin(); it != m_chips.end();) {
    if (!tabs.contains(it->first)) {
      it->second->deleteLater();
      m_row->removeWidget(it->second);
      it = m_chips.erase(it);
    } else {
      ++it;
    }
  }
  const bool closable = tabs.size() > 1;
  for (int position = 0; position < tabs.size(); ++position) {
    const int index = tabs[position];
    TabChip*& chip = m_chips[index];
    if (!chip) {
      chip = new TabChip(index, widget());
      chip->installEventFilter(this);
      // A chip keeps its navigation index; its position is read when it is clicked.
      connect(chip, &QAbstractButton::clicked, this, [this, index] { Q_EMIT tabTapped(m_tabs.indexOf(index)); });
      connect(chip, &TabChip::closeRequested, this, [this, index] { Q_EMIT closeRequested(m_tabs.indexOf(index)); });
    }
    m_row->removeWidget(chip);
    m_row->insertWidget(position, chip);
    chip->show();
    chip->setState(position == activePosition, closable);
  }
  if (auto it = m_chips.find(tabs.value(activePosition, -1)); it != m_chips.end()) {
    QPointer<TabChip> active(it->second);
    QMetaObject::invokeMethod(
        this,
        [this, active] {
          if (active) ensureWidgetVisible(active, kArrowWidth + 4, 0);
        },
        Qt::QueuedConnection);
  }
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placeArrows();
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
  // A tab laid out anew may now be cut at an end.
  if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeArrows();
  // A tab reached by Tab comes out from under the arrows.
  if (event->type() == QEvent::FocusIn && watched->isWidgetType() &&
      widget()->isAncestorOf(static_cast<QWidget*>(watched)))
    ensureWidgetVisible(static_cast<QWidget*>(watched), kArrowWidth + 4, 0);
  return QScrollArea::eventFilter(watched, event);
}

void TabStrip::reveal(bool later) {
  QScrollBar* bar = horizontalScrollBar();
  const int left = bar->value() + kArrowWidth;
  const int right = bar->value() + viewport()->width() - kArrowWidth;
  int target = later ? bar->maximum() : bar->minimum();
  // The next tab cut off or hidden at that end comes fully into view beside the arrow.
  QList<TabChip*> chips;
  for (int index : m_tabs) {
    if (auto it = m_chips.find(index); it != m_chips.end()) chips.append(it->second);
  }
  if (later) {
    for (TabChip* chip : chips) {
      if (chip->geometry().right() > right) {
        target = chip->geometry().right() + 1 + kArrowWidth + 4 - viewport()->width();
        break;
      }
    }
  } else {
    for (auto it = chips.crbegin(); it != chips.crend(); ++it) {
      if ((*it)->geometry().left() < left) {
        target = (*it)->geometry().left() - kArrowWidth - 4;
        break;
      }
    }
  }
  bar->setValue(std::clamp(target, bar->minimum(), bar->maximum()));
}

void TabStrip::wheelEvent(QWheelEvent* event) {
  // A plain wheel moves the row sideways: there is nothing to scroll up or down.
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
  event->accept();
}

void TabStrip::placeArrows() {
  const QScrollBar* bar = horizontalScrollBar();
  const bool earlier = bar->value() > bar->minimum();
  const bool later = bar->value() < bar->maximum();
  // An arrow reaches over a tab it would cut, to the gap after it, so no cut label or
  // lone close button shows beside it: its soft edge falls on that tab's own empty end
  // and the gap, and the next tab shows whole.
  const int gap = m_row->spacing();
  int leftEnd = kArrowWidth;
  int rightStart = width() - kArrowWidth;
  for (const auto& [index, chip] : m_chips) {
    const int start = chip->x() - bar->value();
    const int end = start + chip->width();
    if (earlier && start < kArrowWidth) leftEnd = std::max(leftEnd, end + gap);
    if (later && end > width() - kArrowWidth) rightStart = std::min(rightStart, start - gap);
  }
  leftEnd = std::min(leftEnd, width() / 2);
  rightStart = std::max(rightStart, width() / 2);
  m_leftArrow->setGeometry(0, 0, leftEnd, height());
  m_rightArrow->setGeometry(rightStart, 0, width() - rightStart, height());
  m_leftArrow->setVisible(earlier);
  m_rightArrow->setVisible(later);
  m_leftArrow->raise();
  m_rightArrow->raise();
}

}  // namespace shell
