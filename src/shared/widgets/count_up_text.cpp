/*
 * Keeps the value asked for apart from the figure on screen. display() writes the figure and its
 * text together, and runTo() animates from that figure to a target. With motion on, a value set
 * before the first showing is just recorded, and showEvent() starts the count.
 */
#include "shared/widgets/count_up_text.h"

#include "core/utils/motion.h"

#include <QVariantAnimation>

#include <cmath>

CountUpText::CountUpText(double value, QString prefix, QString suffix, int decimals,
                         std::chrono::milliseconds duration, QWidget* parent)
    : MoneyLabel(QString(), parent),
      m_value(value),
      m_prefix(std::move(prefix)),
      m_suffix(std::move(suffix)),
      m_decimals(std::max(0, decimals)),
      m_duration(duration) {
  setObjectName(QStringLiteral("countUpText"));
  setTextFormat(Qt::PlainText);
  display(Motion::enabled() ? 0.0 : m_value);
}

QString CountUpText::format(double value, const QString& prefix, const QString& suffix, int decimals) {
  QString number = QString::number(value, 'f', std::max(0, decimals));
  // A figure rounding to zero from below would read "-0.00".
  if (number.startsWith(QLatin1Char('-')) && number.toDouble() == 0.0) number.remove(0, 1);
  return prefix + number + suffix;
}

void CountUpText::display(double value) {
  m_shown = value;
  setText(format(value, m_prefix, m_suffix, m_decimals));
}

void CountUpText::setValue(double value) {
  m_value = value;
  // The size follows the final text, so it changes here and not at each tick.
  updateGeometry();
  if (!Motion::enabled()) {
    if (m_animation) m_animation->stop();
    display(value);
    return;
  }
  if (m_everShown) runTo(value);  // before that, the first showing counts up to it
}

void CountUpText::showEvent(QShowEvent* event) {
  MoneyLabel::showEvent(event);
  if (m_everShown) return;
  m_everShown = true;
  if (Motion::enabled()) runTo(m_value);
}

void CountUpText::runTo(double target) {
  // Two running animations would both write the text. Stopping midway leaves the shown figure in
  // place: a count to 100 cut off at 40 by a new value of 70 runs on from 40.
  if (m_animation) m_animation->stop();
  auto* animation = new QVariantAnimation(this);
  animation->setStartValue(m_shown);
  animation->setEndValue(target);
  animation->setDuration(static_cast<int>(m_duration.count()));
  animation->setEasingCurve(Motion::easeOutCubic());
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { display(v.toDouble()); });
  connect(animation, &QAbstractAnimation::finished, this, [this, target] { display(target); });
  // The QPointer clears itself once the stopped animation is deleted, so the checks before stop()
  // never meet a dangling pointer.
  m_animation = animation;
  Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
}
