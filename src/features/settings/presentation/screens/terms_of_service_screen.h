#pragma once
// The page "Terms of Service": fixed text in numbered sections, scrolling as a whole.
#include <QWidget>

class TermsOfServiceScreen : public QWidget {
  Q_OBJECT
 public:
  explicit TermsOfServiceScreen(QWidget* parent = nullptr);
};
