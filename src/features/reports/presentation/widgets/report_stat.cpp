#include "features/reports/presentation/widgets/report_stat.h"

#include "core/theme/app_colors.h"
#include "shared/widgets/ui.h"

#include <QFontMetrics>
#include <QLabel>
#include <QResizeEvent>

ReportStat::ReportStat(const QString& label, const QColor& color, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
  setObjectName(objectName);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                    .arg(objectName, AppColors::withAlpha(color, 0.10).name(QColor::HexArgb),
                         AppColors::withAlpha(color, 0.25).name(QColor::HexArgb)));
  setMinimumWidth(0);
  auto* column = ui::column(2, this);
  column->setContentsMargins(12, 10, 12, 10);
  m_value = ui::label(QString(), ui::Text::Title, ui::Tone::Normal, this);
  m_value->setObjectName(objectName + QStringLiteral("Value"));
  m_color = color;
  m_value->setMinimumWidth(0);
  column->addWidget(m_value);
  auto* caption = ui::label(label, ui::Text::Caption, ui::Tone::Muted, this);
  caption->setObjectName(objectName + QStringLiteral("Label"));
  caption->setMinimumWidth(0);
  column->addWidget(caption);
}

void ReportStat::setValue(const QString& value) {
  m_value->setText(value);
  fitValue();
}

void ReportStat::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  fitValue();
}

void ReportStat::fitValue() {
  const int room = width() - 24;  // the tile's side margins
  int size = 18;
  for (; size > 12; --size) {
    QFont f = m_value->font();
    f.setPixelSize(size);
    f.setWeight(QFont::Bold);
    if (QFontMetrics(f).horizontalAdvance(m_value->text()) <= room) break;
  }
  const QString style = QStringLiteral("color: %1; font-size: %2px; font-weight: 700;").arg(m_color.name()).arg(size);
  if (m_value->styleSheet() != style) m_value->setStyleSheet(style);
}

QString ReportStat::value() const { return m_value->text(); }
