#pragma once
// A labelled text field of the sign-in pages: the label above, a leading icon inside.
#include "core/theme/app_icons.h"

#include <QWidget>

class QLabel;
class QLineEdit;

class AuthTextField : public QWidget {
  Q_OBJECT
 public:
  // The line edit gets `fieldName` as its object name.
  AuthTextField(const QString& label, const Glyph& icon, const QString& fieldName, QWidget* parent = nullptr);

  [[nodiscard]] QLineEdit* edit() const { return m_edit; }
  [[nodiscard]] QString text() const;

 private:
  QLabel* m_label;     // Owned (child).
  QLineEdit* m_edit;   // Owned (child).
};
