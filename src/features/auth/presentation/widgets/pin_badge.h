#pragma once
// The round badge at the top of the PIN pages: an icon on a circle tinted with an accent
// colour. A new accent blends in; a new icon either cross-fades with the old one (the
// unlock page's error look) or swaps the whole badge with a scale-and-fade (the setup
// page's phases).
#include "core/theme/app_icons.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <chrono>

class QVariantAnimation;

class PinBadge : public QWidget {
  Q_OBJECT
 public:
  enum class Swap { CrossFade, ScaleFade };

  PinBadge(Glyph icon, QColor accent, Swap swap, std::chrono::milliseconds swapDuration,
           QWidget* parent = nullptr);

  void setIconSize(int size);
  void setAccent(const QColor& accent);
  void setIcon(const Glyph& icon);

  [[nodiscard]] const Glyph& icon() const { return m_icon; }
  [[nodiscard]] QColor accent() const { return m_accentTarget; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void paintBadge(QPainter& p, const Glyph& icon, qreal scale, qreal opacity) const;

  Glyph m_icon;
  Glyph m_previousIcon;
  QColor m_accent;        // as painted now
  QColor m_accentFrom;
  QColor m_accentTarget;
  Swap m_swap;
  std::chrono::milliseconds m_swapDuration;
  int m_iconSize = 28;
  qreal m_swapProgress = 1.0;
  QPointer<QVariantAnimation> m_accentAnimation;
  QPointer<QVariantAnimation> m_swapAnimation;
};
