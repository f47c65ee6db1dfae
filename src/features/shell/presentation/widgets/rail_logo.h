#pragma once
// The logo at the head of the rail, square, with rounded corners when asked.
#include <QWidget>

namespace shell {

class RailLogo : public QWidget {
  Q_OBJECT
 public:
  RailLogo(int size, int radius, QWidget* parent = nullptr);
  void setLogoSize(int size, int radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_size;
  int m_radius;
};

}  // namespace shell
