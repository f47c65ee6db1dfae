#pragma once
// A 1-pixel line in the theme's outline colour, vertical or horizontal.
#include <QWidget>

namespace shell {

class DividerLine : public QWidget {
  Q_OBJECT
 public:
  explicit DividerLine(Qt::Orientation orientation, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell
