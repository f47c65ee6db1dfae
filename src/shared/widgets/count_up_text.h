#pragma once
// A figure that counts up to its value: prefix + the number with exactly `decimals`
// decimals (no grouping) + suffix. It starts counting from 0 when first shown and, when
// the value changes, from the figure on screen to the new one. With motion reduced the
// final text shows at once. Style it as any label (font, role property). It is sized for
// its final text, shrinking to its width as every money label does.
#include "shared/widgets/money_text.h"

#include <QPointer>

#include <chrono>

class QVariantAnimation;

class CountUpText : public MoneyLabel {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDuration{900};

  explicit CountUpText(double value, QString prefix = {}, QString suffix = {}, int decimals = 0,
                       std::chrono::milliseconds duration = kDuration, QWidget* parent = nullptr);

  void setValue(double value);
  [[nodiscard]] double value() const { return m_value; }
  [[nodiscard]] double shownValue() const { return m_shown; }
  [[nodiscard]] const QString& prefix() const { return m_prefix; }
  [[nodiscard]] const QString& suffix() const { return m_suffix; }
  [[nodiscard]] int decimals() const { return m_decimals; }
  [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }

  // The text for `value`: "KES " + "7.50" + "".
  [[nodiscard]] static QString format(double value, const QString& prefix, const QString& suffix, int decimals);

 protected:
  void showEvent(QShowEvent* event) override;
  [[nodiscard]] QString measuredText() const override { return format(m_value, m_prefix, m_suffix, m_decimals); }

 private:
  void runTo(double target);
  void display(double value);

  double m_value;
  double m_shown = 0.0;
  QString m_prefix;
  QString m_suffix;
  int m_decimals;
  std::chrono::milliseconds m_duration;
  bool m_everShown = false;
  QPointer<QVariantAnimation> m_animation;
};
