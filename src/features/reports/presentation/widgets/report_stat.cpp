/*
 * Builds a tile whose colour drives both its accent property and the ink of its value, while
 * setValue and value use the value label's text as the only storage.
 */
#include "features/reports/presentation/widgets/report_stat.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/ui.h"

#include <QLabel>

ReportStat::ReportStat(const QString& label, const QColor& color, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
  setObjectName(objectName);
  setAttribute(Qt::WA_StyledBackground, true);
  // The colour goes into a property by name, so style rules can select on it; the value label
  // takes the colour itself through setInk below.
  setProperty("accent", AppTheme::accentName(color));
  setMinimumWidth(0);
  auto* column = ui::column(ui::kGapTiny, this);
  column->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  // 18 pixels, drawn smaller (or over two lines) when the tile is too narrow for it.
  m_value = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, this);
  m_value->setObjectName(objectName + QStringLiteral("Value"));
  ui::setInk(m_value, color);
  ui::setWeight(m_value, QFont::Bold);
  ui::setPixelSize(m_value, 18);
  column->addWidget(m_value);
  auto* caption = ui::label(label, ui::Text::Caption, ui::Tone::Muted, this);
  caption->setObjectName(objectName + QStringLiteral("Label"));
  caption->setMinimumWidth(0);
  column->addWidget(caption);
}

// The text is shown as given, so the caller formats the number first.
void ReportStat::setValue(const QString& value) { m_value->setText(value); }

QString ReportStat::value() const { return m_value->text(); }
