#pragma once
// Children in rows, left to right, starting a new row when the next one does not fit;
// each child at its own size hint. Its height follows its width, so a layout above it
// gives it the rows it needs.
#include <QWidget>

class WrapBox : public QWidget {
  Q_OBJECT
 public:
  explicit WrapBox(int gap, QWidget* parent = nullptr);

  void addWidget(QWidget* child);

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Places the children for `width` (when `apply`) and gives the height used.
  int arrange(int width, bool apply) const;

  int m_gap;
  QList<QWidget*> m_children;
};
