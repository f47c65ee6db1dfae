#pragma once
// The pieces both PIN pages are made of: the size rules that follow the window, the round
// keypad keys, the keypad, and the row of entry dots with its failure shake.
//
//   auto m = PinMetrics::forWindow(window()->size(), 640, 400);
//   keypad->setMetrics(m);
//   connect(keypad, &PinKeypad::digitPressed, this, &MyPage::onDigit);
//   dots->setFilled(entry.size());
//   dots->shake();
#include "core/theme/app_icons.h"

#include <QColor>
#include <QEasingCurve>
#include <QPointer>
#include <QSize>
#include <QWidget>

#include <array>
#include <chrono>
#include <optional>

class QKeyEvent;
class QVariantAnimation;

// Every size of a PIN page, from the window's logical size.
struct PinMetrics {
  bool landscape = false;
  int shortestSide = 0;
  int keySize = 48;
  int gap = 6;
  int dotSize = 12;
  int headerIconSize = 28;
  int contentWidth = 0;
  int digitPixelSize = 15;
  int backspaceIconSize = 14;

  // The content may be `maxLandscapeWidth` wide in a landscape window and
  // `maxPortraitWidth` in a portrait one, and never more than 90 % of the window.
  [[nodiscard]] static PinMetrics forWindow(QSize window, int maxLandscapeWidth, int maxPortraitWidth);
};

// The digit a key-down event enters, from the main row or the numeric keypad.
[[nodiscard]] std::optional<int> pinDigitForKey(const QKeyEvent* event);

// One round key. Pressing shrinks it, releasing grows it back and then runs its action, so
// the action fires on release; a press dragged off the key only grows it back.
class PinButton : public QWidget {
  Q_OBJECT
 public:
  // A digit key.
  PinButton(const QString& digit, QWidget* parent = nullptr);
  // An icon key.
  PinButton(const Glyph& icon, const QString& accessibleName, QWidget* parent = nullptr);

  void setMetrics(int keySize, int labelPixelSize);
  [[nodiscard]] qreal scale() const { return m_scale; }
  [[nodiscard]] QSize sizeHint() const override;

 Q_SIGNALS:
  void activated();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void animateTo(qreal target, std::chrono::milliseconds duration, bool activateAtEnd);
  [[nodiscard]] bool hits(const QPointF& pos) const;

  QString m_digit;
  Glyph m_icon;
  int m_keySize = 48;
  int m_labelPixelSize = 15;
  qreal m_scale = 1.0;
  bool m_pressed = false;
  bool m_activationPending = false;
  QPointer<QVariantAnimation> m_animation;
};

// "1" to "9", an empty place, "0" and backspace, in four rows of three.
class PinKeypad : public QWidget {
  Q_OBJECT
 public:
  explicit PinKeypad(QWidget* parent = nullptr);

  void setMetrics(const PinMetrics& metrics);
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

  // The key of digit 0 to 9 (object name "pinKey<digit>"), or backspace ("pinBackspace").
  [[nodiscard]] PinButton* digitKey(int digit) const { return m_digits.at(static_cast<size_t>(digit)); }
  [[nodiscard]] PinButton* backspaceKey() const { return m_backspace; }

 Q_SIGNALS:
  void digitPressed(int digit);
  void backspacePressed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  std::array<PinButton*, 10> m_digits{};  // Owned (children).
  PinButton* m_backspace;                 // Owned (child).
  int m_keySize = 48;
  int m_gap = 6;
};

// The four entry dots. A dot is filled while fewer digits than its place are entered:
// larger, in the accent colour and glowing; empty dots are the primary colour, faint.
class PinDots : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kLength = 4;

  // How a dot moves between empty and filled.
  struct Style {
    std::chrono::milliseconds scaleDuration{220};
    QEasingCurve scaleCurve = QEasingCurve(QEasingCurve::OutCubic);
    std::chrono::milliseconds colorDuration{220};
    QEasingCurve colorCurve = QEasingCurve(QEasingCurve::OutCubic);
  };

  explicit PinDots(Style style, QWidget* parent = nullptr);

  void setDotSize(int size);
  void setFilled(int count);
  void setAccent(const QColor& accent);
  // Starts the sideways shake from its beginning.
  void shake();

  [[nodiscard]] int filled() const { return m_filled; }
  [[nodiscard]] QColor accent() const { return m_accent; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Dot {
    qreal scale = 0.0;  // 0 empty, 1 filled
    qreal color = 0.0;
    QPointer<QVariantAnimation> scaleAnimation;
    QPointer<QVariantAnimation> colorAnimation;
  };
  // The sideways offset of the shake, a fraction of the row's width, at progress `t`.
  [[nodiscard]] static qreal shakeAt(qreal t);
  void animateDot(size_t index, bool filled);
  [[nodiscard]] qreal rowWidth() const;

  Style m_style;
  int m_dotSize = 12;
  int m_filled = 0;
  QColor m_accent;
  std::array<Dot, kLength> m_dots{};
  qreal m_shakeOffset = 0.0;  // fraction of the row's width
  QPointer<QVariantAnimation> m_shake;
};
