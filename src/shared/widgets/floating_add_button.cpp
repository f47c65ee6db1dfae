/*
 * Keeps a button in its parent's bottom-right corner. It watches the parent's events through an
 * event filter and calls place on a resize or a show, as well as when it is shown itself.
 */
#include "shared/widgets/floating_add_button.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/snack_bar.h"

#include <QEvent>

namespace {

constexpr int kRoundSize = 56;
constexpr int kRoundIcon = 26;
constexpr int kLabelledHeight = 52;
constexpr int kLabelledIcon = 22;

}  // namespace

FloatingAddButton::FloatingAddButton(const QString& text, QWidget* parent, Shape shape, int inset)
    : QToolButton(parent), m_inset(inset), m_labelled(shape == Shape::Labelled) {
  setProperty("variant", QStringLiteral("fab"));
  setProperty("extended", m_labelled);
  setCursor(Qt::PointingHandCursor);
  setIcon(AppIcons::material(QStringLiteral("add")).icon(AppTheme::current().colors().onPrimary));
  if (m_labelled) {
    setText(text);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(kLabelledIcon, kLabelledIcon));
    setFixedHeight(kLabelledHeight);
  } else {
    // The round shape shows no text, so the label goes to the tool tip and to screen readers.
    setToolTip(text);
    setAccessibleName(text);
    setIconSize(QSize(kRoundIcon, kRoundIcon));
    setFixedSize(kRoundSize, kRoundSize);
  }
  SnackBar::keepClear(this);
  if (parent) parent->installEventFilter(this);
  place();
}

void FloatingAddButton::place() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  // The label decides the width, so the size must be brought up to date before the corner is
  // worked out from it.
  if (m_labelled) adjustSize();
  // In a 400 x 600 parent, a 56 px button with an inset of 20 goes to (324, 524).
  move(parent->width() - width() - m_inset, parent->height() - height() - m_inset);
  raise();
}

bool FloatingAddButton::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
  // The parent's event is only observed here and still reaches the parent.
  return QToolButton::eventFilter(watched, event);
}

void FloatingAddButton::showEvent(QShowEvent* event) {
  QToolButton::showEvent(event);
  place();
}
