/*
 * Sizes, draws and animates PIN entry: round keys, their grid and a row of dots. The page computes
 * PinMetrics from its window and hands them to the keypad, which passes key and label sizes on to
 * its buttons. A tap on a button runs a shrink and a grow tween and then emits activated, which
 * the keypad turns into digitPressed or backspacePressed. The dots know nothing of the keypad: the
 * page counts the entry and calls setFilled or shake, and tweens move the values that paintEvent
 * reads.
 */
#include "features/auth/presentation/widgets/pin_keypad.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_theme.h"
#include "core/utils/motion.h"
#include "shared/widgets/tween.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds kPressDuration{80};
constexpr std::chrono::milliseconds kReleaseDuration{130};
constexpr qreal kPressedScale = 0.88;
constexpr std::chrono::milliseconds kShakeDuration{450};
constexpr qreal kFilledScale = 1.3;

// Rounds to nearest before clamping, so 0.035 * 360 = 12.6 becomes 13, while 0.15 * 800 = 120 is
// held to the upper limit of 80.
int clampRound(double value, int low, int high) { return std::clamp(static_cast<int>(std::lround(value)), low, high); }

using AppColors::mix;
using AppColors::withAlpha;

}  // namespace

// ---- PinMetrics -----------------------------------------------------------------------

PinMetrics PinMetrics::forWindow(QSize window, int maxLandscapeWidth, int maxPortraitWidth) {
  // A 360 x 740 window gives keys of 54, gaps of 8, dots of 13, a header icon of 29 and content
  // 324 wide, with digits of 17 pixels and a backspace icon of 16. At 1280 x 800 the key, dot and
  // header icon reach their limits of 80, 18 and 48.
  PinMetrics m;
  m.landscape = window.width() > window.height();
  m.shortestSide = std::min(window.width(), window.height());
  const double shortest = m.shortestSide;
  m.keySize = clampRound(0.15 * shortest, 48, 80);
  m.gap = clampRound(0.15 * m.keySize, 6, 16);
  m.dotSize = clampRound(0.035 * shortest, 12, 18);
  m.headerIconSize = clampRound(0.08 * shortest, 28, 48);
  const int limit = m.landscape ? maxLandscapeWidth : maxPortraitWidth;
  m.contentWidth = std::min(static_cast<int>(0.9 * window.width()), limit);
  m.digitPixelSize = std::max(1, static_cast<int>(std::lround(0.32 * m.keySize)));
  m.backspaceIconSize = std::max(1, static_cast<int>(std::lround(0.3 * m.keySize)));
  return m;
}

// Qt gives the numeric keypad's digits the same key codes as the main row and tells them apart by
// a modifier, which is not looked at here. Other keys, Backspace among them, give nullopt and are
// left to the caller.
std::optional<int> pinDigitForKey(const QKeyEvent* event) {
  const int key = event->key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return key - Qt::Key_0;
  return std::nullopt;
}

// ---- PinButton ------------------------------------------------------------------------

namespace {

// A key is a button to assistive technology, named by its digit (or its icon's name) and
// pressed as a tap presses it.
class PinButtonAccessible : public QAccessibleWidget {
 public:
  explicit PinButtonAccessible(PinButton* key) : QAccessibleWidget(key, QAccessible::Button) {}

  [[nodiscard]] QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction()) Q_EMIT static_cast<PinButton*>(widget())->activated();
  }
};

// Qt asks the installed factories by class name, going up the class hierarchy; a null answer
// leaves other widgets to the remaining factories.
QAccessibleInterface* pinButtonFactory(const QString& className, QObject* object) {
  auto* key = className == QLatin1String("PinButton") ? qobject_cast<PinButton*>(object) : nullptr;
  return key ? new PinButtonAccessible(key) : nullptr;
}

}  // namespace

PinButton::PinButton(const QString& digit, QWidget* parent) : QWidget(parent), m_digit(digit) {
  // The initializer of a function-local static runs once, so the first key built installs the
  // factory and later keys do not add it again. Icon keys come through here too, by the delegating
  // constructor.
  static const bool named = [] {
    QAccessible::installFactory(pinButtonFactory);
    return true;
  }();
  Q_UNUSED(named);
  setAccessibleName(digit);
  setFocusPolicy(Qt::NoFocus);  // the page keeps the keyboard
  setCursor(Qt::PointingHandCursor);
}

PinButton::PinButton(const Glyph& icon, const QString& accessibleName, QWidget* parent)
    : PinButton(QString(), parent) {
  m_icon = icon;
  setAccessibleName(accessibleName);
}

void PinButton::setMetrics(int keySize, int labelPixelSize) {
  m_keySize = keySize;
  m_labelPixelSize = labelPixelSize;
  setFixedSize(keySize, keySize);
  update();
}

QSize PinButton::sizeHint() const { return {m_keySize, m_keySize}; }

// Tests the square widget, not the drawn circle, so a release in a corner still counts. The
// position is rounded first: on an 80 pixel key x = 79.4 is inside and 79.6 is not.
bool PinButton::hits(const QPointF& pos) const { return rect().contains(pos.toPoint()); }

// Starts from the current m_scale, so a press while the key is growing back turns round without a
// jump. The earlier tween is stopped first, since two running tweens would both write m_scale.
void PinButton::animateTo(qreal target, std::chrono::milliseconds duration, bool activateAtEnd) {
  stopTween(m_animation);
  std::function<void()> done;
  if (activateAtEnd) {
    done = [this] {
      // The flag is false after a release outside the key, or when the next press has already
      // emitted this activation; either way nothing is sent here.
      if (!m_activationPending) return;
      m_activationPending = false;
      Q_EMIT activated();
    };
  }
  m_animation = tween(
      this, m_scale, target, duration, Motion::easeIn(),
      [this](qreal v) {
        m_scale = v;
        update();
      },
      done);
}

void PinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // A release still growing back has not fired yet: the new press must not swallow it.
  if (m_activationPending) {
    m_activationPending = false;
    Q_EMIT activated();
  }
  m_pressed = true;
  animateTo(kPressedScale, kPressDuration, false);
}

void PinButton::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressed && !hits(event->position())) {
    // Sliding back onto the key does not arm it again: the release finds m_pressed false and
    // returns.
    m_pressed = false;
    animateTo(1.0, kReleaseDuration, false);
  }
}

void PinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_pressed || event->button() != Qt::LeftButton) return;
  m_pressed = false;
  // Set before the tween is started, because the tween's end callback reads the flag.
  m_activationPending = hits(event->position());
  animateTo(1.0, kReleaseDuration, true);
}

void PinButton::paintEvent(QPaintEvent*) {
  const auto& colors = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre = QRectF(rect()).center();
  // Moves the origin to the centre for the scaling and back again, so the key shrinks towards its
  // middle instead of its top left corner.
  p.translate(centre);
  p.scale(m_scale, m_scale);
  p.translate(-centre);

  // An 80 pixel key has a radius of 38; the shadow's 38.5 plus its shift of 1.5 ends exactly at
  // the lower edge, 40 from the centre.
  const qreal radius = m_keySize / 2.0 - 2.0;  // room for the shadow
  // A faint shadow a little below the key.
  p.setPen(Qt::NoPen);
  p.setBrush(AppColors::keyShadow(AppTheme::current().isDark()));
  p.drawEllipse(centre + QPointF(0, 1.5), radius + 0.5, radius + 0.5);
  p.setBrush(colors.surface);
  p.setPen(QPen(colors.outline, 1.0));
  p.drawEllipse(centre, radius, radius);

  const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  if (!m_icon.isNull()) {
    const qreal s = m_labelPixelSize;
    m_icon.paint(&p, QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), colors.text);
    return;
  }
  p.setPen(colors.text);
  p.setFont(AppFonts::font(m_labelPixelSize, QFont::Bold));
  p.drawText(box, Qt::AlignCenter, m_digit);
}

// ---- PinKeypad ------------------------------------------------------------------------

PinKeypad::PinKeypad(QWidget* parent)
    : QWidget(parent),
      m_backspace(new PinButton(AppIcons::line(LineIcon::ArrowLeft2), QStringLiteral("Backspace"), this)) {
  setFocusPolicy(Qt::NoFocus);
  for (int d = 0; d <= 9; ++d) {
    auto* key = new PinButton(QString::number(d), this);
    key->setObjectName(QStringLiteral("pinKey%1").arg(d));
    connect(key, &PinButton::activated, this, [this, d] { Q_EMIT digitPressed(d); });
    m_digits.at(static_cast<size_t>(d)) = key;
  }
  m_backspace->setObjectName(QStringLiteral("pinBackspace"));
  connect(m_backspace, &PinButton::activated, this, &PinKeypad::backspacePressed);
  setMetrics(PinMetrics{});
}

void PinKeypad::setMetrics(const PinMetrics& metrics) {
  m_keySize = metrics.keySize;
  m_gap = metrics.gap;
  for (auto* key : m_digits) key->setMetrics(m_keySize, metrics.digitPixelSize);
  m_backspace->setMetrics(m_keySize, metrics.backspaceIconSize);
  setFixedSize(sizeHint());
  // Called directly because a hidden widget gets its resize event only when it is shown.
  place();
}

QSize PinKeypad::sizeHint() const { return {3 * m_keySize + 2 * m_gap, 4 * m_keySize + 3 * m_gap}; }

void PinKeypad::resizeEvent(QResizeEvent*) { place(); }

void PinKeypad::place() {
  const int left = (width() - (3 * m_keySize + 2 * m_gap)) / 2;
  const auto at = [&](int row, int column) {
    return QPoint(left + column * (m_keySize + m_gap), row * (m_keySize + m_gap));
  };
  // Digit 5 gives row 4 / 3 = 1 and column 4 % 3 = 1, the middle of the upper three rows. Digit 0
  // does not fit this formula and is placed by itself.
  for (int d = 1; d <= 9; ++d) m_digits.at(static_cast<size_t>(d))->move(at((d - 1) / 3, (d - 1) % 3));
  m_digits.at(0)->move(at(3, 1));  // the first place of the last row stays empty
  m_backspace->move(at(3, 2));
}

// ---- PinDots --------------------------------------------------------------------------

PinDots::PinDots(Style style, QWidget* parent)
    : QWidget(parent), m_style(std::move(style)), m_accent(AppTheme::current().colors().primary) {
  setObjectName(QStringLiteral("pinDots"));
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Finds the leg that t lies in and interpolates linearly along it: t = 0.25 is halfway along the
// second leg, from -0.07 to 0.07, and gives 0. Both ends are 0, so a finished shake leaves the row
// in its place.
qreal PinDots::shakeAt(qreal t) {
  // 0, -0.07, +0.07, -0.05, +0.05, 0, the legs weighted 1, 2, 2, 2, 1.
  static constexpr std::array<qreal, 6> kStops{0.0, -0.07, 0.07, -0.05, 0.05, 0.0};
  // Running sums of the weights over their total of 8. They must rise strictly, because the length
  // of a leg is a divisor below.
  static constexpr std::array<qreal, 6> kAt{0.0, 1.0 / 8, 3.0 / 8, 5.0 / 8, 7.0 / 8, 1.0};
  t = std::clamp(t, 0.0, 1.0);
  for (size_t i = 1; i < kAt.size(); ++i) {
    if (t <= kAt.at(i)) {
      const qreal local = (t - kAt.at(i - 1)) / (kAt.at(i) - kAt.at(i - 1));
      return kStops.at(i - 1) + (kStops.at(i) - kStops.at(i - 1)) * local;
    }
  }
  return 0.0;
}

void PinDots::setDotSize(int size) {
  m_dotSize = size;
  updateGeometry();
  update();
}

void PinDots::setFilled(int count) {
  count = std::clamp(count, 0, kLength);
  if (count == m_filled) return;
  const int before = m_filled;
  m_filled = count;
  for (int i = 0; i < kLength; ++i) {
    const bool was = i < before;
    const bool now = i < count;
    // Only dots whose state changes are animated: going from 1 to 3 starts those at index 1 and 2
    // and leaves the first alone.
    if (was != now) animateDot(static_cast<size_t>(i), now);
  }
  update();
}

void PinDots::setAccent(const QColor& accent) {
  m_accent = accent;
  update();
}

void PinDots::shake() {
  stopTween(m_shake);
  m_shake = tween(this, 0.0, 1.0, kShakeDuration, Motion::easeInOut(), [this](qreal t) {
    m_shakeOffset = shakeAt(t);
    update();
  });
}

// Scale and colour run as separate tweens, since Style gives each its own duration and curve. Both
// start from the value now shown, so deleting a digit while its dot is still filling turns it back
// smoothly.
void PinDots::animateDot(size_t index, bool filled) {
  Dot& dot = m_dots.at(index);
  const qreal target = filled ? 1.0 : 0.0;
  const auto start = [this](QPointer<QVariantAnimation>& slot, qreal from, qreal to,
                            std::chrono::milliseconds duration, const QEasingCurve& curve, qreal Dot::*field,
                            size_t i) {
    stopTween(slot);
    slot = tween(this, from, to, duration, curve, [this, field, i](qreal v) {
      m_dots.at(i).*field = v;
      update();
    });
  };
  start(dot.scaleAnimation, dot.scale, target, m_style.scaleDuration, m_style.scaleCurve, &Dot::scale, index);
  start(dot.colorAnimation, dot.color, target, m_style.colorDuration, m_style.colorCurve, &Dot::color, index);
}

// With dots of 12 a cell is 1.3 * 12 + 12 = 27.6 and the row 110.4 wide; sizeHint rounds up to 111
// x 27.
qreal PinDots::rowWidth() const {
  // Each dot has room for its filled size and a margin of half a dot on either side.
  return kLength * (kFilledScale * m_dotSize + m_dotSize);
}

QSize PinDots::sizeHint() const {
  return {static_cast<int>(std::ceil(rowWidth())), static_cast<int>(std::ceil(2.2 * m_dotSize))};
}

QSize PinDots::minimumSizeHint() const { return {m_dotSize, sizeHint().height()}; }

void PinDots::paintEvent(QPaintEvent*) {
  const auto& colors = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal natural = rowWidth();
  // Shrinks to fit a narrow row instead of spilling over it.
  const qreal fit = std::min<qreal>(1.0, width() / natural);
  const QPointF centre = QRectF(rect()).center();
  // The origin is the row's middle from here on. The shake moves it by a share of the fitted
  // width, at most 0.07 * 110.4 = 7.7 pixels for dots of 12.
  p.translate(centre + QPointF(m_shakeOffset * natural * fit, 0));
  p.scale(fit, fit);

  const QColor empty = withAlpha(colors.primary, 0.15);
  const qreal cell = natural / kLength;
  for (int i = 0; i < kLength; ++i) {
    const Dot& dot = m_dots.at(static_cast<size_t>(i));
    const QPointF c(-natural / 2 + cell * (i + 0.5), 0);
    // Not clamped, unlike the colour, so a curve that overshoots 1 makes the dot swell past its
    // filled size for a moment.
    const qreal radius = m_dotSize * (1.0 + (kFilledScale - 1.0) * dot.scale) / 2.0;
    const QColor fill = mix(empty, m_accent, std::clamp(dot.color, 0.0, 1.0));
    if (dot.color > 0.01) {
      // The glow: the accent fading out around the dot.
      QRadialGradient glow(c, radius * 1.9);
      glow.setColorAt(0.0, withAlpha(m_accent, 0.45 * std::clamp(dot.color, 0.0, 1.0)));
      glow.setColorAt(1.0, withAlpha(m_accent, 0.0));
      p.setPen(Qt::NoPen);
      p.setBrush(glow);
      p.drawEllipse(c, radius * 1.9, radius * 1.9);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(c, std::max<qreal>(radius, 0.5), std::max<qreal>(radius, 0.5));
  }
}
