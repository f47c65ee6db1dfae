#pragma once
// The round picture of a group or a member on the management page: a tinted disc with
// the picture at the address cropped to it, and the fall-back (initials or a glyph) only
// when there is no address at all. An address that is refused or fails to load leaves
// the bare tinted disc, so a broken picture never passes for someone's initials.
//
//   auto* avatar = new GroupAvatar(44, AppColors::green);
//   avatar->setFallbackText(member.initials());
//   avatar->setPicture(member.image);
#include "core/theme/app_icons.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class GroupAvatar : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { Fallback, Empty, Picture };

  GroupAvatar(int diameter, QColor tint, QWidget* parent = nullptr);

  // The disc's fill and the fall-back's colour.
  void setColors(QColor disc, QColor foreground);
  void setFallbackText(const QString& text);
  void setFallbackGlyph(const Glyph& glyph);
  // Only http and https addresses are loaded; blank or none shows the fall-back.
  void setPicture(const std::optional<QString>& address);

  [[nodiscard]] Shows shows() const;
  [[nodiscard]] const QString& fallbackText() const { return m_text; }

 Q_SIGNALS:
  // The picture has arrived and is painted from now on.
  void pictureShown();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void loaded(quint64 generation, const QImage& image);

  int m_diameter;
  QColor m_disc;
  QColor m_foreground;
  QString m_text;
  Glyph m_glyph;
  QString m_address;
  QImage m_picture;
  quint64 m_generation = 0;
};
