#pragma once
// The page "Privacy Policy": fixed text in numbered sections, scrolling as a whole.
#include <QWidget>

class PrivacyPolicyScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PrivacyPolicyScreen(QWidget* parent = nullptr);
};
