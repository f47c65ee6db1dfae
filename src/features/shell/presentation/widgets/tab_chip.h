#pragma once
// One open tab: icon, label and (while more than one tab is open) a close button. Its
// decoration follows the active state over 200 ms.
#include "core/theme/app_icons.h"
#include "shared/widgets/painted_button.h"

#include <QPointer>
#include <QString>

class QVariantAnimation;

namespace shell {

class TabCloseButton;

class TabChip : public PaintedButton {
  Q_OBJECT
 public:
  explicit TabChip(int navIndex, QWidget* parent = nullptr);

  [[nodiscard]] int navIndex() const { return m_navIndex; }
  [[nodiscard]] bool isActive() const { return m_active; }
  void setState(bool active, bool closable);

  [[nodiscard]] QSize sizeHint() const override;

 Q_SIGNALS:
  void closeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void animateTo(double target, bool instant);
  void setDecoration(double t);

  int m_navIndex;
  QString m_label;
  Glyph m_icon;
  Glyph m_activeIcon;
  TabCloseButton* m_close;
  bool m_active = false;
  bool m_closable = false;
  bool m_initialised = false;
  double m_t = 0.0;  // 0: inactive decoration, 1: active
  QPointer<QVariantAnimation> m_animation;
};

}  // namespace shell
