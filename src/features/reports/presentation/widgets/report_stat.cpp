#include "features/reports/presentation/widgets/report_stat.h"

#include "core/theme/app_colors.h"
#include "shared/widgets/ui.h"

#include <QLabel>

ReportStat::ReportStat(const QString& label, const QColor& color, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
  setObjectName(objectName);
  setAttribute(Qt::WA_StyledBackground, true);
  setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                    .arg(objectName, AppColors::withAlpha(color, 0.10).name(QColor::HexArgb),
                         AppColors::withAlpha(color, 0.25).name(QColor::HexArgb)));
  setMinimumWidth(0);
  auto* column = ui::column(ui::kGapTiny, this);
  column->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  // 18 pixels, drawn smaller (or over two lines) when the tile is too narrow for it.
  m_value = ui::moneyLabel(QString(), ui::Text::Title, ui::Tone::Normal, this);
  m_value->setObjectName(objectName + QStringLiteral("Value"));
  m_value->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(color.name()));
  column->addWidget(m_value);
  auto* caption = ui::label(label, ui::Text::Caption, ui::Tone::Muted, this);
  caption->setObjectName(objectName + QStringLiteral("Label"));
  caption->setMinimumWidth(0);
  column->addWidget(caption);
}

void ReportStat::setValue(const QString& value) { m_value->setText(value); }

QString ReportStat::value() const { return m_value->text(); }
