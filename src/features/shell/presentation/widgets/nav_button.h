#pragma once
// One navigation entry in the rail (extended: icon and label; compact: icon with a
// tooltip) or in the bottom bar (icon over label). Selected, it shows the active icon
// on the primary tint.
#include "core/theme/app_icons.h"
#include "shared/widgets/painted_button.h"

#include <QString>

namespace shell {

class NavButton : public PaintedButton {
  Q_OBJECT
 public:
  enum class Style { RailExtended, RailCompact, Bottom };

  NavButton(Style style, QString label, Glyph icon, Glyph activeIcon, QWidget* parent = nullptr);

  void setSelected(bool selected);
  [[nodiscard]] bool isSelected() const { return m_selected; }
  [[nodiscard]] const QString& label() const { return m_label; }
  // The glyph it draws now.
  [[nodiscard]] const Glyph& shownIcon() const { return m_selected ? m_activeIcon : m_icon; }

  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Style m_style;
  QString m_label;
  Glyph m_icon;
  Glyph m_activeIcon;
  bool m_selected = false;
};

}  // namespace shell
