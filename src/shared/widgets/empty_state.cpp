/*
 * Builds a column of a painted disc with a glyph, a title and a wrapped message, held in the
 * middle by equal stretches above and below. The texts live only in their labels, which title and
 * message read back.
 */
#include "shared/widgets/empty_state.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/ui.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kIconSize = 48;
// Room on each side of the icon, so the disc is 48 + 2 * 24 = 96 px across.
constexpr int kDiscPadding = 24;

// Keeps the glyph from construction but reads the theme's colours at each paint, so a repaint
// after a theme change uses the new ones.
class IconDisc : public QWidget {
 public:
  IconDisc(char32_t icon, QWidget* parent) : QWidget(parent), m_glyph(AppIcons::line(icon)) {
    setObjectName(QStringLiteral("emptyStateIcon"));
    setFixedSize(kIconSize + 2 * kDiscPadding, kIconSize + 2 * kDiscPadding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors& colors = AppTheme::current().colors();
    QColor tint = colors.primary;
    // One tenth opaque, so the page shows through and the glyph, drawn in the same colour at full
    // strength, stands out.
    tint.setAlphaF(0.1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(rect());
    m_glyph.paint(&painter, QRectF(kDiscPadding, kDiscPadding, kIconSize, kIconSize), colors.primary);
  }

 private:
  Glyph m_glyph;
};

QLabel* centredText(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  // Without this a text that looks like markup would be drawn as rich text rather than as written.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

}  // namespace

EmptyState::EmptyState(char32_t icon, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent), m_icon(icon) {
  setObjectName(QStringLiteral("emptyState"));
  // It centres itself in the room it is given; the column in it is only as tall as it needs.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(ui::margins(ui::kGapPage));
  column->setSpacing(0);
  column->addStretch(1);
  column->addWidget(new IconDisc(icon, this), 0, Qt::AlignHCenter);
  column->addSpacing(ui::kGapSection);
  m_title = centredText(title, "emptyStateTitle", this);
  m_title->setProperty("role", "title");
  column->addWidget(m_title);
  column->addSpacing(ui::kGap);
  m_message = centredText(message, "emptyStateMessage", this);
  m_message->setProperty("tone", "muted");
  column->addWidget(m_message);
  // Matches the stretch at the top; with only one of them the column would be pushed to an edge.
  column->addStretch(1);
}

QString EmptyState::title() const { return m_title->text(); }
QString EmptyState::message() const { return m_message->text(); }
