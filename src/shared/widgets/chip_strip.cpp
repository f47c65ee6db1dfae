/*
 * Lays chips out in a row on an inner widget that the scroll area moves sideways, with both scroll
 * bars hidden. Choices, figures and callers' own chips all pass through addChip(), which also
 * watches them for focus. Wheel turns and focus changes then move the row through the hidden
 * horizontal bar. Filling runs from the add calls to finish(); clear() empties the row for another
 * round.
 */
#include "shared/widgets/chip_strip.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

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
  // The strip fills a wide viewport, giving the closing stretch room to push the chips left; in a
  // narrow one it stops at its minimum width and scrolls.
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
  addChip(chip);
  return chip;
}

QFrame* ChipStrip::addFigure(const QString& objectName, ui::Tone tone) {
  auto* chip = new QFrame(m_strip);
  chip->setObjectName(objectName);
  chip->setProperty("chip", true);
  if (tone != ui::Tone::Normal) chip->setProperty("tone", QString::fromLatin1(toneName(tone)));
  addChip(chip);
  return chip;
}

void ChipStrip::addChip(QWidget* chip) {
  if (chip->parentWidget() != m_strip) chip->setParent(m_strip);
  chip->installEventFilter(this);
  m_row->addWidget(chip);
}

// A mouse without a sideways wheel reaches the chips past the window's edge: its wheel
// moves the row. At either end the turn goes on to the page around it.
void ChipStrip::wheelEvent(QWheelEvent* event) {
  QScrollBar* bar = horizontalScrollBar();
  const QPoint pixels = event->pixelDelta();
  const QPoint angle = event->angleDelta();
  // The larger movement wins, so a slanted touchpad swipe counts once; a tie goes to the vertical.
  const auto along = [](QPoint d) { return std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y(); };
  int step = 0;
  if (!pixels.isNull()) {
    step = along(pixels);
  } else {
    // Multiplying before dividing keeps small turns from rounding to zero. A notch of 120 with 3
    // lines and a single step of 20 moves 60 pixels.
    step = along(angle) * QApplication::wheelScrollLines() * bar->singleStep() / 120;
  }
  const int before = bar->value();
  bar->setValue(before - step);
  // The bar clamps its value, so an unchanged one means there was nothing left to scroll that way.
  if (bar->value() == before) {
    event->ignore();
    return;
  }
  event->accept();
}

bool ChipStrip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn) {
    if (auto* chip = qobject_cast<QWidget*>(watched)) ensureWidgetVisible(chip, ui::kGap, 0);
  }
  return QScrollArea::eventFilter(watched, event);
}

// The stretch is a layout item like the chips: clear() removes it too, so a refilled row needs
// finish() again.
void ChipStrip::finish() { m_row->addStretch(1); }

void ChipStrip::clear() {
  while (QLayoutItem* item = m_row->takeAt(0)) {
    if (QWidget* chip = item->widget()) {
      // Hidden and detached at once, so the old chip is out of the strip while its deletion is
      // pending.
      chip->hide();
      chip->setParent(nullptr);
      chip->deleteLater();
    }
    // takeAt() hands over the item, which does not own its widget, so each is deleted separately.
    delete item;
  }
}
