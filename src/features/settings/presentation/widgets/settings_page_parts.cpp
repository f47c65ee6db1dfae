/*
 * Builds the shared pieces of the settings pages: the scrolling page frame, cards, captioned
 * fields, chips, tiles and the complete legal page. A screen calls page() first and adds its cards
 * and fields to the column it gets back; legalPage() does the same for fixed text. The builders
 * hand back widgets that the caller connects, and nothing here reads or writes a setting. The chip
 * and the switch tile report user actions by signal and are told the stored state through
 * setSelected() and setOn(). Many pictures take their colour when they are built, while the paint
 * handlers read the theme at each repaint.
 */
#include "features/settings/presentation/widgets/settings_page_parts.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/toggle_switch.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

// The tiles' trailing arrow, drawn once for each colour and pixel ratio: a page shows a
// score of them, and the settings hub is built afresh at every visit.
QPixmap arrowPixmap(const QColor& color, qreal ratio) {
  static QColor drawnColor;
  static qreal drawnRatio = 0;
  static QPixmap drawn;
  // Only the latest arrow is kept. A theme change or a screen with another pixel ratio replaces
  // it, and labels already showing the old one keep their own copy.
  if (drawn.isNull() || drawnColor != color || drawnRatio != ratio) {
    drawn = AppIcons::line(LineIcon::ArrowRight2).pixmap(18, color, ratio);
    drawnColor = color;
    drawnRatio = ratio;
  }
  return drawn;
}

class IconAvatar : public QWidget {
 public:
  IconAvatar(const Glyph& glyph, int diameter, QWidget* parent) : QWidget(parent), m_glyph(glyph) {
    setFixedSize(diameter, diameter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().colors().primaryTint);
    p.drawEllipse(rect());
    // Leaves 44 percent of the width for the glyph: a diameter of 50 gives an inset of 14 on each
    // side and a glyph 22 wide.
    const qreal inset = width() * 0.28;
    m_glyph.paint(&p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), AppColors::brandBlue);
  }

 private:
  Glyph m_glyph;
};

// Field and caption need no parent beforehand, as the layout gives them the widget it is installed
// on. The caption is returned so that a caller can change its buddy, as textArea() does.
QLabel* captioned(QVBoxLayout* into, const QString& label, QWidget* field) {
  auto* caption = ui::label(label, ui::Text::Caption);
  caption->setBuddy(field);
  into->addWidget(caption);
  into->addWidget(field);
  into->addSpacing(ui::kGapSmall);
  return caption;
}

}  // namespace

namespace settingsui {

QVBoxLayout* page(QWidget* page, const QString& title, const QString& bodyName, QWidget* pushed) {
  // A plain QWidget subclass does not draw a style sheet background without this attribute.
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = new QVBoxLayout(page);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new PageAppBar(title, pushed ? pushed : page));
  auto* scroll = new QScrollArea(page);
  scroll->setObjectName(bodyName + QStringLiteral("Scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // With no sideways scrolling, content wider than the window would be cut off, so long labels on
  // a page have to wrap.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The holder fills the width of the scroll area, while the body inside it stops growing at
  // kMaxWidth. Limiting the holder itself would narrow the scrolled area instead.
  auto* holder = new QWidget(scroll);
  auto* centring = ui::row(0, holder);
  auto* body = new QWidget(holder);
  body->setObjectName(bodyName);
  body->setMaximumWidth(kMaxWidth);
  centring->addWidget(body);
  auto* column = ui::column(ui::kGapLarge, body);
  column->setContentsMargins(ui::kGapLarge, ui::kGapLarge, ui::kGapLarge, ui::kGapSection);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);
  // The column has no stretch at its end. A page that may be shorter than the window adds one
  // after its last widget, so that spare height does not spread between the cards.
  return column;
}

QFrame* card(const QString& objectName, QWidget* parent) {
  auto* frame = new QFrame(parent);
  // A property that a style sheet rule can select by. It is set before the frame is first shown,
  // because a later change would not restyle the frame by itself.
  frame->setProperty("card", true);
  if (!objectName.isEmpty()) frame->setObjectName(objectName);
  return frame;
}

QVBoxLayout* cardColumn(QFrame* card, int gap) {
  auto* column = ui::column(gap, card);
  column->setContentsMargins(ui::margins(ui::kGapLarge));
  return column;
}

QLabel* heading(const QString& text, QWidget* parent) {
  return ui::label(text, ui::Text::Subtitle, ui::Tone::Normal, parent);
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("divider", true);
  return line;
}

QWidget* iconBox(const Glyph& glyph, QColor color, int size, QWidget* parent) {
  auto* box = new TintedBox(color, parent);
  box->setFixedSize(size, size);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(box);
  // Multiplies before dividing, since 11 / 20 alone is 0 in whole numbers. A box of 40 gets a
  // glyph of 40 * 11 / 20 = 22 pixels.
  const int glyphSize = size * 11 / 20;
  icon->setPixmap(glyph.pixmap(glyphSize, color, box->devicePixelRatioF()));
  icon->setFixedSize(glyphSize, glyphSize);
  layout->addWidget(icon, 0, Qt::AlignCenter);
  return box;
}

QWidget* iconAvatar(const Glyph& glyph, int diameter, QWidget* parent) {
  return new IconAvatar(glyph, diameter, parent);
}

// The caption is also set as the accessible name, so a screen reader announces the field by its
// label.
QLineEdit* lineField(QVBoxLayout* into, const QString& label, const Glyph& glyph, const QString& objectName,
                     const QString& text) {
  auto* edit = new QLineEdit(text);
  edit->setObjectName(objectName);
  edit->setAccessibleName(label);
  edit->setMinimumHeight(46);
  auto* leading = edit->addAction(glyph.icon(), QLineEdit::LeadingPosition);
  leading->setEnabled(false);  // decoration, not a control
  captioned(into, label, edit);
  return edit;
}

QPlainTextEdit* textArea(QVBoxLayout* into, const QString& label, const Glyph& glyph, const QString& objectName,
                         int lines, const QString& text, const QString& hint) {
  // A plain text edit has no place for an icon inside, so the icon stands before it,
  // level with its first line.
  auto* edit = new QPlainTextEdit(text);
  edit->setObjectName(objectName);
  edit->setAccessibleName(label);
  // Tab moves on to the next field, as in the single-line fields, instead of inserting a tab
  // character.
  edit->setTabChangesFocus(true);
  edit->setPlaceholderText(hint);
  // The height follows the font: 3 lines with a spacing of 18 give 3 * 18 + 26 = 80 pixels. Longer
  // text scrolls inside the field.
  edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + 26);
  auto* holder = new QWidget;
  auto* row = ui::row(ui::kGap, holder);
  auto* icon = new QLabel(holder);
  icon->setPixmap(glyph.pixmap(20, AppTheme::current().colors().mutedText, holder->devicePixelRatioF()));
  icon->setFixedSize(20, 20);
  auto* iconColumn = ui::column(0);
  iconColumn->addSpacing(ui::kGapMedium);
  iconColumn->addWidget(icon);
  // Takes up the height below the icon, which therefore stays at the top however tall the field
  // is.
  iconColumn->addStretch(1);
  row->addLayout(iconColumn);
  row->addWidget(edit, 1);
  auto* caption = captioned(into, label, holder);
  // captioned() has just made the holder the buddy, but the holder is a bare container that takes
  // no input, so the caption is pointed at the edit inside it.
  caption->setBuddy(edit);
  return edit;
}

// Shows the suffix as a picture in an action at the field's end. It never becomes part of the
// text, so a field showing "16.0" and "%" still hands "16.0" to readNumber().
void addSuffix(QLineEdit* field, const QString& suffix) {
  const qreal ratio = field->devicePixelRatioF();
  QFont font = field->font();
  font.setPixelSize(15);
  const QFontMetrics metrics(font);
  // At least 16 wide: a suffix measuring 13 gives max(16, 15) = 16, and one measuring 30 gives 32.
  const QSize size(std::max(16, metrics.horizontalAdvance(suffix) + 2), metrics.height());
  // Allocated in device pixels and then marked with the ratio, so the painter works in logical
  // units: at ratio 2, a size of 16 by 18 becomes 32 by 36 pixels and stays sharp.
  QPixmap pixmap(size * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixmap is copied into the icon.
    QPainter p(&pixmap);
    p.setFont(font);
    p.setPen(AppTheme::current().colors().mutedText);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, suffix);
  }
  QIcon icon;
  // The same picture enabled and disabled: a disabled action would grey it twice.
  icon.addPixmap(pixmap, QIcon::Normal);
  icon.addPixmap(pixmap, QIcon::Disabled);
  auto* action = field->addAction(icon, QLineEdit::TrailingPosition);
  action->setObjectName(field->objectName() + QStringLiteral("Suffix"));
  action->setText(suffix);
  action->setEnabled(false);
}

// Connects nothing. The page connects clicked to its own save routine.
QPushButton* saveButton(const QString& objectName, const QString& label, QWidget* parent) {
  auto* button = ui::button(label, ui::Button::Primary, objectName, parent);
  button->setIcon(AppIcons::line(LineIcon::TickCircle).icon(AppColors::white));
  button->setMinimumHeight(48);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

QFrame* infoCard(const Glyph& glyph, const QString& text, const QString& objectName, int textPixels, QWidget* parent) {
  auto* box = new TintedBox(AppColors::brandBlue, parent);
  box->setObjectName(objectName);
  auto* row = ui::row(ui::kGapMedium, box);
  row->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  auto* icon = new QLabel(box);
  icon->setPixmap(glyph.pixmap(22, AppColors::brandBlue, box->devicePixelRatioF()));
  icon->setFixedSize(22, 22);
  // Aligned to the top, so the icon stays beside the first line when the text wraps.
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* words = ui::label(text, ui::Text::Body, ui::Tone::Normal, box);
  words->setObjectName(objectName + QStringLiteral("Text"));
  words->setWordWrap(true);
  QFont font = words->font();
  font.setPixelSize(textPixels);
  words->setFont(font);
  row->addWidget(words, 1);
  return box;
}

// Reads the C locale's format whatever the system language: " 16.5 " gives 16.5, while "16,5" and
// an empty text give none. The range is left to the caller.
std::optional<double> readNumber(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Writes a point in any locale, so readNumber() can read the result back: 16 becomes "16.0".
QString oneDecimal(double value) { return QString::number(value, 'f', 1); }

}  // namespace settingsui

ChoiceChip::ChoiceChip(const QString& text, const QString& objectName, QWidget* parent) : PaintedButton(parent) {
  setText(text);
  setObjectName(objectName);
  setAccessibleName(text);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Changes the look only and emits nothing, so an owner may call it for each chip on every state
// change. A click does not come through here; the owner decides what is selected.
void ChoiceChip::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
  update();
}

QSize ChoiceChip::sizeHint() const {
  // Measured in the heavier weight of the selected state, so the chip keeps its width when it is
  // ticked. A text 30 wide gives 30 + 28 + 24 = 82, where 28 is the padding of 14 on both sides
  // and 24 the tick with its gap.
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  const int check = 18 + 6;  // the tick shown while selected; kept either way so chips do not jump
  return {QFontMetrics(bold).horizontalAdvance(text()) + 28 + check, 36};
}

void ChoiceChip::paintEvent(QPaintEvent*) {
  const ThemeColors& c = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
  QColor fill = m_selected ? c.primaryTint : c.surface;
  if (underMouse() && !m_selected) fill = c.fieldHover;
  // Comes after the hover colour, so a press tints whichever fill was chosen, selected or not.
  if (isDown()) fill = AppColors::mix(fill, c.primaryTint, 0.6);
  p.setPen(QPen(m_selected ? AppColors::brandBlue : c.strongOutline, hasFocus() ? 2.0 : 1.0));
  p.setBrush(fill);
  p.drawRoundedRect(box, 8, 8);
  QFont f = font();
  f.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
  p.setFont(f);
  QRectF textBox = box.adjusted(14, 0, -14, 0);
  if (m_selected) {
    const QRectF tick(textBox.left(), box.center().y() - 9, 18, 18);
    AppIcons::material(QStringLiteral("check")).paint(&p, tick, AppColors::brandBlue);
    // Moves the text past the tick, into the room that sizeHint() keeps free in both states.
    textBox.setLeft(tick.right() + 6);
  }
  p.setPen(m_selected ? AppColors::brandBlue : c.text);
  p.drawText(textBox, Qt::AlignCenter, text());
}

SwitchTile::SwitchTile(const Glyph& glyph, const QString& title, const QString& subtitle, const QString& switchName,
                       QWidget* parent)
    : QWidget(parent) {
  // The switch itself gets the plain name and the row the longer one: "enableTaxSwitch" sits
  // inside "enableTaxSwitchTile".
  setObjectName(switchName + QStringLiteral("Tile"));
  setCursor(Qt::PointingHandCursor);
  auto* row = ui::row(ui::kGapLarge, this);
  row->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapMedium));
  row->addWidget(settingsui::iconBox(glyph, AppColors::brandBlue, 40, this));
  auto* texts = ui::column(ui::kGapTiny);
  auto* titleLabel = ui::label(title, ui::Text::Body, ui::Tone::Normal, this);
  QFont medium = titleLabel->font();
  medium.setWeight(QFont::Medium);
  titleLabel->setFont(medium);
  texts->addWidget(titleLabel);
  auto* subtitleLabel = ui::label(subtitle, ui::Text::Caption, ui::Tone::Muted, this);
  subtitleLabel->setWordWrap(true);
  texts->addWidget(subtitleLabel);
  row->addLayout(texts, 1);
  m_switch = new ToggleSwitch(this);
  m_switch->setObjectName(switchName);
  m_switch->setAccessibleName(title);
  row->addWidget(m_switch);
  // Passes the signal on, so an owner connects to the tile and needs no access to the switch.
  connect(m_switch, &ToggleSwitch::toggled, this, &SwitchTile::toggled);
}

void SwitchTile::setOn(bool on) {
  // Keeps a stored value being shown from looking like a toggle by the user, which would make the
  // owner save it once more.
  const QSignalBlocker quiet(m_switch);
  m_switch->setChecked(on);
}

void SwitchTile::mousePressEvent(QMouseEvent* event) {
  // Taken, so the release comes here too.
  event->setAccepted(event->button() == Qt::LeftButton);
}

void SwitchTile::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the tile cancels the click. toggle() emits, unlike setOn(), so a click on
  // the row reaches the owner just as one on the switch does.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) m_switch->toggle();
  QWidget::mouseReleaseEvent(event);
}

SettingsTile::SettingsTile(const Glyph& glyph, const QString& title, const QString& subtitle, const QString& objectName,
                           QWidget* parent)
    : PaintedButton(parent), m_glyph(glyph) {
  setObjectName(objectName);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_row = ui::row(ui::kGapLarge, this);
  m_row->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapMedium));
  QWidget* box = settingsui::iconBox(glyph, AppColors::brandBlue, 40, this);
  // Finds the label that iconBox() made, which setGlyph() needs later. It relies on the box
  // holding that one label, so another QLabel put in there could be picked instead.
  m_icon = box->findChild<QLabel*>();
  m_row->addWidget(box);
  auto* texts = ui::column(ui::kGapTiny);
  m_title = ui::label(title, ui::Text::Body, ui::Tone::Normal, this);
  m_title->setObjectName(objectName + QStringLiteral("Title"));
  QFont medium = m_title->font();
  medium.setWeight(QFont::Medium);
  m_title->setFont(medium);
  texts->addWidget(m_title);
  m_subtitle = ui::wrappedLabel(subtitle, ui::Text::Caption, ui::Tone::Muted, this);
  m_subtitle->setObjectName(objectName + QStringLiteral("Subtitle"));
  texts->addWidget(m_subtitle);
  m_row->addLayout(texts, 1);
  auto* arrow = new QLabel(this);
  arrow->setPixmap(arrowPixmap(AppTheme::current().colors().mutedText, devicePixelRatioF()));
  arrow->setFixedSize(18, 18);
  m_arrow = arrow;
  m_row->addWidget(m_arrow);
}

void SettingsTile::setSubtitle(const QString& subtitle) { m_subtitle->setText(subtitle); }

void SettingsTile::setGlyph(const Glyph& glyph) {
  if (glyph == m_glyph) return;
  m_glyph = glyph;
  // The label's width was fixed by iconBox(), 22 for this box of 40, so a new glyph is drawn at
  // the size of the old one.
  m_icon->setPixmap(glyph.pixmap(m_icon->width(), AppColors::brandBlue, devicePixelRatioF()));
}

void SettingsTile::setTitleColor(const QColor& color) {
  ui::setInk(m_title, color);
}

// Puts a widget in the arrow's place, or brings the arrow back when given null. The widget
// replaced is hidden but stays a child of the tile, so it can be passed in again later, and it is
// deleted with the tile at the latest unless it is moved elsewhere.
void SettingsTile::setTrailing(QWidget* trailing) {
  if (m_trailing == trailing) return;
  if (m_trailing) {
    m_row->removeWidget(m_trailing);
    m_trailing->hide();
  }
  m_trailing = trailing;
  m_arrow->setVisible(!trailing);
  if (trailing) {
    trailing->setParent(this);
    m_row->addWidget(trailing);
    // Needed because setParent() hides a widget, and one used here before was hidden when it was
    // replaced.
    trailing->show();
  }
}

void SettingsTile::paintEvent(QPaintEvent*) {
  // A tile at rest draws nothing, so the card behind it shows through. The tint marks hover, press
  // and keyboard focus.
  if (!underMouse() && !isDown() && !hasFocus()) return;
  const ThemeColors& c = AppTheme::current().colors();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppColors::withAlpha(c.primary, isDown() ? 0.14 : 0.06));
  p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 12, 12);
}

namespace settingsui {

void legalPage(QWidget* page, const QString& appBarTitle, const QString& title, const QList<LegalSection>& sections,
               const QString& bodyName) {
  // Qualified, because the parameter named page hides the function of that name.
  auto* column = settingsui::page(page, appBarTitle, bodyName);
  // Tightens the column's gap so that a heading stays close to its body. The spacing added before
  // each section then sets the sections apart.
  column->setSpacing(ui::kGap);
  auto* heading = ui::label(title, ui::Text::Headline, ui::Tone::Normal, page);
  heading->setObjectName(QStringLiteral("legalTitle"));
  heading->setWordWrap(true);
  QFont small = heading->font();
  small.setPixelSize(22);
  small.setWeight(QFont::Bold);
  heading->setFont(small);
  column->addWidget(heading);
  // Written here and not passed in, so each page built by this function shows the same date.
  auto* date = ui::label(QStringLiteral("Last Updated: 2024-03-24"), ui::Text::Caption, ui::Tone::Muted, page);
  date->setObjectName(QStringLiteral("legalDate"));
  column->addWidget(date);
  int n = 0;
  for (const LegalSection& section : sections) {
    column->addSpacing(ui::kGapLarge);
    auto* sectionHeading = ui::label(section.heading, ui::Text::Body, ui::Tone::Normal, page);
    // Numbered from 0 by position, independent of the number typed into the heading, so that a
    // label can be found by its name.
    sectionHeading->setObjectName(QStringLiteral("legalHeading_%1").arg(n));
    sectionHeading->setWordWrap(true);
    QFont semiBold = sectionHeading->font();
    semiBold.setPixelSize(16);
    semiBold.setWeight(QFont::DemiBold);
    sectionHeading->setFont(semiBold);
    column->addWidget(sectionHeading);
    auto* body = ui::label(section.body, ui::Text::Body, ui::Tone::Normal, page);
    body->setObjectName(QStringLiteral("legalBody_%1").arg(n));
    body->setWordWrap(true);
    // Lets the reader mark and copy text, such as the contact details.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(body);
    ++n;
  }
  column->addStretch(1);
}

}  // namespace settingsui
