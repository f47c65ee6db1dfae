/*
 * Shows a title, content and actions either as a full-window page or as a centred card. show()
 * hands the dialog to a barrier, with placement() as the function that turns the window's area
 * into the dialog's rectangle. placement() first picks the mode from the width, which rearranges
 * the header and margins, and then measures the height under those margins. paintEvent() draws the
 * background for the mode in force. close() passes a value to the barrier, whose result is the
 * task that show() returned.
 */
#include "shared/widgets/responsive_dialog.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/responsive_utils.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/flexible_scroll_area.h"
#include "shared/widgets/ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kCardRadius = 24;
constexpr int kCardInsetX = 40;
constexpr int kCardInsetY = 24;
constexpr double kMaxHeightShare = 0.85;

// Asks the layout first, because wrapped text makes the needed height depend on the width. A
// widget without such a layout answers for itself, and one whose height does not depend on the
// width gives its size hint.
int heightFor(const QWidget* w, int width) {
  if (QLayout* layout = w->layout(); layout && layout->hasHeightForWidth()) return layout->totalHeightForWidth(width);
  if (w->hasHeightForWidth()) return w->heightForWidth(width);
  return w->sizeHint().height();
}

}  // namespace

ResponsiveDialog::ResponsiveDialog(const QString& title, QWidget* content, QList<QWidget*> actions, bool scrollable,
                                   std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), m_content(content), m_padding(padding) {
  setObjectName(QStringLiteral("responsiveDialog"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  m_header = new QWidget(this);
  m_header->setObjectName(QStringLiteral("dialogHeader"));
  m_headerLayout = new QHBoxLayout(m_header);
  m_title = ui::label(title, ui::Text::Title, ui::Tone::Normal, m_header);
  m_title->setObjectName(QStringLiteral("dialogTitle"));
  m_title->setWordWrap(true);
  m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_closeButton = new QToolButton(m_header);
  m_closeButton->setObjectName(QStringLiteral("dialogCloseButton"));
  m_closeButton->setProperty("variant", "icon");
  m_closeButton->setToolTip(tr("Close"));
  m_closeButton->setAutoRaise(true);
  m_closeButton->setCursor(Qt::PointingHandCursor);
  m_closeButton->setIconSize(QSize(22, 22));
  m_closeButton->setFixedSize(40, 40);
  m_closeButton->setFocusPolicy(Qt::NoFocus);  // Escape does the same from the keyboard
  // Without the icon glyph the button shows a cross character as text, so there is still something
  // to click.
  if (const Glyph close = AppIcons::material(QStringLiteral("close")); close.available()) {
    m_closeButton->setIcon(close.icon());
  } else {
    m_closeButton->setText(QString(QChar(0x2715)));
  }
  connect(m_closeButton, &QToolButton::clicked, this, [this] { ResponsiveDialog::close(this); });
  root->addWidget(m_header);

  m_body = new QWidget;
  m_body->setObjectName(QStringLiteral("dialogBody"));
  m_bodyLayout = new QVBoxLayout(m_body);
  m_bodyLayout->setSpacing(0);
  if (m_content) {
    m_bodyLayout->addWidget(m_content);
    // Content that does not ask for the height stays at the top of a tall dialog.
    if (!(m_content->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag)) m_bodyLayout->addStretch(1);
  }
  // Either way m_bodyHolder is what the root layout holds, while m_body stays the widget that is
  // measured and padded.
  if (scrollable) {
    auto* scroll = new FlexibleScrollArea(m_body, this);
    scroll->setObjectName(QStringLiteral("dialogScroll"));
    m_bodyHolder = scroll;
  } else {
    m_body->setParent(this);
    m_bodyHolder = m_body;
  }
  // The body alone has a stretch, so spare height goes to it and not to the header or the actions.
  root->addWidget(m_bodyHolder, 1);

  if (!actions.isEmpty()) {
    m_actions = new QWidget(this);
    m_actions->setObjectName(QStringLiteral("dialogActions"));
    auto* row = new QHBoxLayout(m_actions);
    row->setSpacing(ui::kGap);
    row->addStretch(1);
    for (QWidget* action : actions) {
      // Null entries are skipped, so a caller may leave an optional action out of its list that
      // way.
      if (action) row->addWidget(action);
    }
    root->addWidget(m_actions);
  }
  m_bottomGap = new QWidget(this);  // a card without actions still ends in a margin
  m_bottomGap->setFixedHeight(24);
  root->addWidget(m_bottomGap);
  m_fillsWindow = true;  // so that the call below lays out the card
  setFillsWindow(false);
}

QString ResponsiveDialog::title() const { return m_title->text(); }

// Switches one set of widgets between the two looks, so the content keeps its state when the
// window crosses the limit. An unchanged mode returns at once, which makes it cheap to call at
// each placement.
void ResponsiveDialog::setFillsWindow(bool fills) {
  if (fills == m_fillsWindow) return;
  m_fillsWindow = fills;
  // Taking a widget out of the layout neither hides nor deletes it; both are added again below in
  // the order of the new mode.
  m_headerLayout->removeWidget(m_title);
  m_headerLayout->removeWidget(m_closeButton);
  if (fills) {
    // A top bar: the close button leads, as a back control does.
    m_headerLayout->setContentsMargins(ui::kGapSmall, ui::kGapSmall, ui::kGapLarge, ui::kGapSmall);
    m_headerLayout->setSpacing(ui::kGapSmall);
    m_headerLayout->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    m_headerLayout->addWidget(m_title, 1, Qt::AlignVCenter);
  } else {
    m_headerLayout->setContentsMargins(ui::kGapSection, ui::kGapLarge, ui::kGapMedium, ui::kGap);
    m_headerLayout->setSpacing(ui::kGap);
    m_headerLayout->addWidget(m_title, 1, Qt::AlignVCenter);
    m_headerLayout->addWidget(m_closeButton, 0, Qt::AlignVCenter);
  }
  // A padding given to the constructor wins in both modes; the defaults differ between them.
  m_bodyLayout->setContentsMargins(
      m_padding.value_or(fills ? ui::margins(ui::kGapLarge) : ui::margins(ui::kGapSection, 0)));
  if (m_actions) {
    m_actions->layout()->setContentsMargins(fills ? ui::margins(ui::kGapLarge) : ui::margins(ui::kGapSection));
  }
  m_bottomGap->setVisible(!fills && !m_actions);
  update();
}

// Measures the body and not its holder, so the result is the height the content wants even if it
// will scroll. The margins must already be those of the current mode.
int ResponsiveDialog::preferredHeight(int width) const {
  int total = heightFor(m_header, width) + heightFor(m_body, width);
  if (m_actions) total += heightFor(m_actions, width);
  // isVisibleTo() also works before the dialog is on screen, when isVisible() would be false and
  // the gap would be left out.
  if (m_bottomGap->isVisibleTo(this)) total += m_bottomGap->height();
  return total;
}

QRect ResponsiveDialog::placement(const QRect& area) {
  const bool fills = ResponsiveUtils::isMobile(area.width());
  // Must come before preferredHeight(), which reads the margins and the bottom gap that this sets.
  setFillsWindow(fills);
  if (fills) return area;
  const int width = std::min(static_cast<int>(ResponsiveUtils::dialogWidth(area.width())), area.width() - 2 * kCardInsetX);
  // The smallest of three heights wins. In a window 800 high the share allows 680 and the insets
  // 752, so the card gets at most 680; at 200 high they allow 170 and 152, and the insets decide.
  const int height = std::min({preferredHeight(width), static_cast<int>(area.height() * kMaxHeightShare),
                               area.height() - 2 * kCardInsetY});
  // A window less than 48 high makes the inset limit negative; the rectangle is then given a
  // height of 0.
  QRect r(0, 0, std::max(width, 0), std::max(height, 0));
  r.moveCenter(area.center());
  return r;
}

void ResponsiveDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const ThemeColors& colors = AppTheme::current().colors();
  if (m_fillsWindow) {
    painter.fillRect(rect(), colors.surface);
    // QRect::bottom() is the last row inside the rectangle, so the line lies on the header's
    // lowest pixel row.
    painter.fillRect(QRect(0, m_header->geometry().bottom(), width(), 1), colors.outline);
    if (m_actions) painter.fillRect(QRect(0, m_actions->geometry().top(), width(), 1), colors.outline);
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(colors.surface);
  painter.drawRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
}

QCoro::Task<QVariant> ResponsiveDialog::show(QWidget* context, const QString& title, QWidget* content,
                                             QList<QWidget*> actions, bool scrollable) {
  return show(context, new ResponsiveDialog(title, content, std::move(actions), scrollable), true);
}

QCoro::Task<QVariant> ResponsiveDialog::show(QWidget* context, ResponsiveDialog* dialog, bool barrierDismissible) {
  // The cast relies on the callback being given the same widget that is passed to open() here.
  auto* barrier = BarrierDialog::open(context, dialog, barrierDismissible, [](const QRect& area, QWidget* content) {
    return static_cast<ResponsiveDialog*>(content)->placement(area);
  });
  return barrier->result();
}

bool ResponsiveDialog::close(const QWidget* insideDialog, QVariant result) {
  return BarrierDialog::close(insideDialog, std::move(result));
}
