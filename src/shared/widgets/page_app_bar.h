#pragma once
// The bar at the top of a pushed page: a back button that pops the page, its title, and
// the page's actions at the right end.
//
//   auto* bar = new PageAppBar(QStringLiteral("Printer Setup"), this);
//   bar->addAction(printButton);
#include <QFrame>

class QHBoxLayout;
class QLabel;
class QToolButton;

class PageAppBar : public QFrame {
  Q_OBJECT
 public:
  // `page` is what the back button pops (the bar's parent page).
  PageAppBar(const QString& title, QWidget* page);

  void addAction(QWidget* action);
  [[nodiscard]] QLabel* titleLabel() const { return m_title; }

 private:
  QHBoxLayout* m_layout;
  QLabel* m_title;
};
