/*
 * Builds labels, buttons and layouts whose look is chosen by dynamic properties (`role`, `tone`,
 * `variant`) that the style sheet matches on. Enum values become property strings through the name
 * functions, and setOrClear writes them. A property set while a widget is being built needs
 * nothing more, but one changed later has to be followed by repolish, as setTone does. Colour,
 * weight and pixel size set from code go through the widget's palette and font instead.
 */
#include "shared/widgets/ui.h"

#include "shared/widgets/money_text.h"
#include "shared/widgets/wrapped_label.h"

#include <QPalette>
#include <QStyle>

namespace ui {
namespace {

// Body gives an empty name, which setOrClear turns into no property at all, so a body label
// matches no `role` rule. The return after the switch covers a value outside the enum.
QString roleName(Text role) {
  switch (role) {
    case Text::Body: return {};
    case Text::Headline: return QStringLiteral("headline");
    case Text::Title: return QStringLiteral("title");
    case Text::Subtitle: return QStringLiteral("subtitle");
    case Text::Caption: return QStringLiteral("caption");
    case Text::Overline: return QStringLiteral("overline");
  }
  return {};
}

QString toneName(Tone tone) {
  switch (tone) {
    case Tone::Normal: return {};
    case Tone::Primary: return QStringLiteral("primary");
    case Tone::Success: return QStringLiteral("success");
    case Tone::Error: return QStringLiteral("error");
    case Tone::Warning: return QStringLiteral("warning");
    case Tone::Muted: return QStringLiteral("muted");
  }
  return {};
}

QString variantName(Button variant) {
  switch (variant) {
    case Button::Neutral: return {};
    case Button::Primary: return QStringLiteral("primary");
    case Button::Outlined: return QStringLiteral("outlined");
    case Button::Text: return QStringLiteral("text");
    case Button::Destructive: return QStringLiteral("destructive");
  }
  return {};
}

// Setting an invalid QVariant removes a dynamic property. Going back to Tone::Normal therefore
// leaves no `tone` behind for a selector to match.
void setOrClear(QWidget* w, const char* property, const QString& value) {
  w->setProperty(property, value.isEmpty() ? QVariant() : QVariant(value));
}

}  // namespace

QLabel* label(const QString& text, Text role, Tone tone, QWidget* parent) {
  auto* l = new QLabel(parent);
  // Set before the text, so that QLabel never gets to guess from the content whether it is rich
  // text.
  l->setTextFormat(Qt::PlainText);
  l->setText(text);
  setOrClear(l, "role", roleName(role));
  setOrClear(l, "tone", toneName(tone));
  return l;
}

QLabel* wrappedLabel(const QString& text, Text role, Tone tone, QWidget* parent) {
  auto* l = new WrappedLabel(text, parent);
  setOrClear(l, "role", roleName(role));
  setOrClear(l, "tone", toneName(tone));
  return l;
}

QLabel* moneyLabel(const QString& text, Text role, Tone tone, QWidget* parent) {
  auto* l = new MoneyLabel(text, parent);
  setOrClear(l, "role", roleName(role));
  setOrClear(l, "tone", toneName(tone));
  return l;
}

void setTone(QLabel* label, Tone tone) {
  setOrClear(label, "tone", toneName(tone));
  // Qt does not re-evaluate property selectors when a property changes, so without this the old
  // tone would stay on screen.
  repolish(label);
}

QPushButton* button(const QString& text, Button variant, const QString& objectName, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  setOrClear(b, "variant", variantName(variant));
  if (!objectName.isEmpty()) b->setObjectName(objectName);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QToolButton* iconButton(const Glyph& glyph, const QString& toolTip, const QString& objectName, int iconSize,
                        QWidget* parent) {
  auto* b = new QToolButton(parent);
  if (!objectName.isEmpty()) b->setObjectName(objectName);
  b->setProperty("variant", QStringLiteral("icon"));
  b->setIcon(glyph.icon());
  b->setIconSize(QSize(iconSize, iconSize));
  b->setToolTip(toolTip);
  b->setAccessibleName(toolTip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QHBoxLayout* titleBar(const QString& title, const QString& objectName) {
  auto* bar = row(kGap);
  // Replaces the zero margins that row() has just set.
  bar->setContentsMargins(kGapLarge, kGapMedium, kGapMedium, kGapSmall);
  auto* heading = label(title, Text::Headline);
  heading->setObjectName(objectName);
  // The heading is the stretching item: it takes the spare width and pushes whatever is added
  // after it to the right edge.
  bar->addWidget(heading, 1);
  return bar;
}

QVBoxLayout* column(int gap, QWidget* parent) {
  auto* l = new QVBoxLayout(parent);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(gap);
  return l;
}

QHBoxLayout* row(int gap, QWidget* parent) {
  auto* l = new QHBoxLayout(parent);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(gap);
  return l;
}

void repolish(QWidget* widget) {
  widget->style()->unpolish(widget);
  widget->style()->polish(widget);
  widget->update();
}

void setInk(QWidget* widget, const QColor& color) {
  // Starts from the current palette so the other roles keep their colours. The three roles set
  // below cover the text of labels, of text views and of buttons, in every colour group, disabled
  // included.
  QPalette palette = widget->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(role, color);
  widget->setPalette(palette);
}

namespace {
// The font the widget names itself, without what it takes from its parent.
QFont ownFont(const QWidget* widget) { return widget->testAttribute(Qt::WA_SetFont) ? widget->font() : QFont(); }
}  // namespace

void setWeight(QWidget* widget, QFont::Weight weight) {
  // Starting from widget->font() when the widget has set none would risk pinning what it inherits.
  // Calls add up: after setWeight the widget has a font of its own, so a following setPixelSize
  // keeps that weight.
  QFont font = ownFont(widget);
  font.setWeight(weight);
  widget->setFont(font);
}

void setPixelSize(QWidget* widget, int pixelSize) {
  QFont font = ownFont(widget);
  font.setPixelSize(pixelSize);
  widget->setFont(font);
}

}  // namespace ui
