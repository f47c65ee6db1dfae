#pragma once
// A panel on the theme's surface colour, with a 1-pixel outline on the edges asked for.
#include <QWidget>

namespace shell {

class SurfacePanel : public QWidget {
  Q_OBJECT
 public:
  enum Edge { None = 0, Top = 1, Bottom = 2 };
  explicit SurfacePanel(int edges, QWidget* parent = nullptr) : QWidget(parent), m_edges(edges) {}

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_edges;
};

}  // namespace shell
