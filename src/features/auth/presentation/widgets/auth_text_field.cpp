/*
 * Stacks a caption over a line edit and names the edit and its icon action after the given field
 * name, so both can be found by object name.
 */
#include "features/auth/presentation/widgets/auth_text_field.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AuthTextField::AuthTextField(const QString& label, const Glyph& icon, const QString& fieldName, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_edit(new QLineEdit(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  m_label->setTextFormat(Qt::PlainText);
  m_label->setProperty("role", QStringLiteral("caption"));
  // Makes the label's mnemonic, if its text has an ampersand, move the focus to the edit.
  m_label->setBuddy(m_edit);
  m_edit->setObjectName(fieldName);
  m_edit->setAccessibleName(label);
  m_edit->setMinimumHeight(48);
  auto* leading = m_edit->addAction(icon.icon(), QLineEdit::LeadingPosition);
  leading->setObjectName(fieldName + QStringLiteral("Icon"));
  leading->setEnabled(false);  // decoration, not a control
  layout->addWidget(m_label);
  layout->addWidget(m_edit);
}

QString AuthTextField::text() const { return m_edit->text(); }
