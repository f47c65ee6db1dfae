#pragma once
// A frameless, transparent scroll area that asks for its content's height and can be
// squeezed to nothing, so dialogs and sheets size it by their own rules (a plain
// QScrollArea insists on room for its scroll bars and caps its wish at a few lines).
#include <QScrollArea>

class FlexibleScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  explicit FlexibleScrollArea(QWidget* content, QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }
};
