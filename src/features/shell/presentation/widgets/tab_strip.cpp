#include "features/shell/presentation/widgets/tab_strip.h"

#include "features/shell/presentation/widgets/shell_style.h"
#include "features/shell/presentation/widgets/tab_chip.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace shell {

namespace {

constexpr int kFadeWidth = 28;

// The soft edge over one end of the row.
class EdgeFade : public QWidget {
 public:
  EdgeFade(Qt::Edge edge, QWidget* parent) : QWidget(parent), m_edge(edge) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), 0);
    QColor solid = colors().surface;
    QColor clear = solid;
    clear.setAlpha(0);
    g.setColorAt(0, m_edge == Qt::LeftEdge ? solid : clear);
    g.setColorAt(1, m_edge == Qt::LeftEdge ? clear : solid);
    p.fillRect(rect(), g);
  }

 private:
  Qt::Edge m_edge;
};

}  // namespace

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
  m_row->setContentsMargins(12, 16, 12, 0);
  m_row->setSpacing(4);
  m_row->addStretch(1);
  setWidget(row);
  m_leftFade = new EdgeFade(Qt::LeftEdge, this);
  m_rightFade = new EdgeFade(Qt::RightEdge, this);
  connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeFades(); });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFades(); });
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
        this, [this, active] { if (active) ensureWidgetVisible(active, 24, 0); }, Qt::QueuedConnection);
  }
}

void TabStrip::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  placeFades();
}

void TabStrip::wheelEvent(QWheelEvent* event) {
  // A plain wheel moves the row sideways: there is nothing to scroll up or down.
  const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
  event->accept();
}

void TabStrip::placeFades() {
  const QScrollBar* bar = horizontalScrollBar();
  m_leftFade->setGeometry(0, 0, kFadeWidth, height());
  m_rightFade->setGeometry(width() - kFadeWidth, 0, kFadeWidth, height());
  m_leftFade->setVisible(bar->value() > bar->minimum());
  m_rightFade->setVisible(bar->value() < bar->maximum());
  m_leftFade->raise();
  m_rightFade->raise();
}

}  // namespace shell
