/*
 * Builds a rounded card with a title, a line edit and two buttons, and reports through
 * BarrierDialog. Cancel closes without a value, while confirm() passes on the trimmed text or
 * leaves the dialog open. showTextPrompt() creates the card and returns the task that delivers the
 * result.
 */
#include "shared/widgets/text_prompt_dialog.h"

#include "core/theme/app_theme.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kRadius = 24;
constexpr int kWidth = 400;

// Raises the first character after each space and leaves the others alone, so "fresh MILK" becomes
// "Fresh MILK". It works one QChar at a time, which keeps the length and thus cursor positions
// unchanged.
QString capitalizedWords(const QString& text) {
  QString out = text;
  bool start = true;
  for (QChar& c : out) {
    if (c.isSpace()) {
      start = true;
    } else {
      if (start) c = c.toUpper();
      start = false;
    }
  }
  return out;
}

}  // namespace

TextPromptDialog::TextPromptDialog(const TextPrompt& prompt, QWidget* parent)
    : QFrame(parent), m_allowEmpty(prompt.allowEmpty) {
  setObjectName(QStringLiteral("textPromptDialog"));
  setMinimumWidth(280);
  setMaximumWidth(460);
  auto* column = ui::column(0, this);
  column->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapXLarge);
  auto* heading = ui::label(prompt.title, ui::Text::Title);
  heading->setObjectName(QStringLiteral("textPromptTitle"));
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addSpacing(ui::kGapLarge);
  if (!prompt.fieldLabel.isEmpty()) {
    column->addWidget(ui::label(prompt.fieldLabel, ui::Text::Caption));
    column->addSpacing(6);
  }
  m_field = new QLineEdit(prompt.initialText, this);
  m_field->setObjectName(QStringLiteral("textPromptField"));
  m_field->setPlaceholderText(prompt.hint.isEmpty() ? prompt.fieldLabel : prompt.hint);
  // Prefers the label where the placeholder prefers the hint; each falls back to the other.
  m_field->setAccessibleName(prompt.fieldLabel.isEmpty() ? prompt.hint : prompt.fieldLabel);
  if (prompt.capitalizeWords) {
    // textEdited comes from the user's edits and not from setText(), so the correction below does
    // not call this again. For the same reason the initial text is shown as given.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
      const QString fixed = capitalizedWords(text);
      if (fixed == text) return;
      // setText() moves the cursor to the end; without putting it back, typing in the middle of a
      // word would jump.
      const int cursor = m_field->cursorPosition();
      m_field->setText(fixed);
      m_field->setCursorPosition(cursor);
    });
  }
  column->addWidget(m_field);
  column->addSpacing(ui::kGapSection);
  auto* row = ui::row(ui::kGap);
  row->addStretch(1);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("textPromptCancel"));
  connect(cancel, &QPushButton::clicked, this, [this] { BarrierDialog::close(this); });
  auto* ok = ui::button(prompt.confirmText, ui::Button::Primary, QStringLiteral("textPromptConfirm"));
  connect(ok, &QPushButton::clicked, this, &TextPromptDialog::confirm);
  row->addWidget(cancel);
  row->addWidget(ok);
  column->addLayout(row);
}

void TextPromptDialog::confirm() {
  const QString text = m_field->text().trimmed();
  if (text.isEmpty() && !m_allowEmpty) return;
  BarrierDialog::close(this, text);
}

QSize TextPromptDialog::sizeHint() const {
  QLayout* l = layout();
  // The wrapping title makes the height depend on the width, so it is asked for at the preferred
  // width.
  return {kWidth, l->hasHeightForWidth() ? l->totalHeightForWidth(kWidth) : l->sizeHint().height()};
}

void TextPromptDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(AppTheme::current().colors().surface);
  painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

void TextPromptDialog::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  // Focus waits for the next turn, once showing is done. With the field as context, the call is
  // dropped if the field is destroyed first.
  QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<QVariant> showTextPrompt(QWidget* over, TextPrompt prompt) {
  return showBarrierDialog(over, new TextPromptDialog(prompt), true);
}
