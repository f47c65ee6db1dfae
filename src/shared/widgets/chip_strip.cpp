#include "shared/widgets/chip_strip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace {

constexpr int kStripHeight = 40;
constexpr int kChipHeight = 32;

const char* toneName(ui::Tone tone) {
  switch (tone) {
    case ui::Tone::Warning: return "warning";
    case ui::Tone::Error: return "error";
    case ui::Tone::Success: return "success";
    case ui::Tone::Primary: return "primary";
    case ui::Tone::Muted: return "muted";
    case ui::Tone::Normal: break;
  }
  return "";
}

}  // namespace

ChipStrip::ChipStrip(const QString& objectName, QWidget* parent)
    : QScrollArea(parent), m_strip(new QWidget(this)), m_row(ui::row(ui::kGap, m_strip)) {
  setObjectName(objectName);
  m_strip->setAutoFillBackground(false);
  setWidget(m_strip);
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  setFixedHeight(kStripHeight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setAutoFillBackground(false);
}

QPushButton* ChipStrip::addChoice(const QString& label, const QString& objectName, ui::Tone tone) {
  auto* chip = new QPushButton(label, m_strip);
  chip->setObjectName(objectName);
  chip->setProperty("chip", true);
  if (tone != ui::Tone::Normal) chip->setProperty("tone", QString::fromLatin1(toneName(tone)));
  chip->setProperty("focusRadius", kChipHeight / 2);
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setFixedHeight(kChipHeight);
  m_row->addWidget(chip);
  return chip;
}

QFrame* ChipStrip::addFigure(const QString& objectName, ui::Tone tone) {
  auto* chip = new QFrame(m_strip);
  chip->setObjectName(objectName);
  chip->setProperty("chip", true);
  if (tone != ui::Tone::Normal) chip->setProperty("tone", QString::fromLatin1(toneName(tone)));
  m_row->addWidget(chip);
  return chip;
}

void ChipStrip::finish() { m_row->addStretch(1); }

void ChipStrip::clear() {
  while (QLayoutItem* item = m_row->takeAt(0)) {
    if (QWidget* chip = item->widget()) {
      chip->hide();
      chip->setParent(nullptr);
      chip->deleteLater();
    }
    delete item;
  }
}
