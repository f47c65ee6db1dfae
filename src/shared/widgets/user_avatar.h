#pragma once
// A round avatar: the photo at the address (http or https only, through the shared
// NetworkImageLoader), cropped to the circle; a small spinner while it loads; the
// initials when there is no photo, the address is refused or the load fails. With a tap
// handler the disc reacts to clicks with a circular ink splash.
//
//   auto* avatar = new UserAvatar(profile.imageUrl, profile.initials(), 44, [this] { openProfile(); });
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NetworkImageLoader;
class QVariantAnimation;

class UserAvatar : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { Initials, Loading, Photo };

  UserAvatar(std::optional<QString> photoUrl, QString initials, double size, std::function<void()> onTap = {},
             QWidget* parent = nullptr);

  void setPhotoUrl(std::optional<QString> photoUrl);
  void setInitials(QString initials);
  void setOnTap(std::function<void()> onTap);
  // For tests and screens with a loader of their own; the shared one otherwise.
  void setLoader(NetworkImageLoader* loader);

  [[nodiscard]] Shows shows() const { return m_shows; }
  [[nodiscard]] const QString& initials() const { return m_initials; }
  [[nodiscard]] const std::optional<QString>& photoUrl() const { return m_photoUrl; }
  [[nodiscard]] double diameter() const { return m_size; }

 Q_SIGNALS:
  void tapped();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void reload();
  void loaded(quint64 generation, const QImage& image);
  void setShows(Shows shows);

  std::optional<QString> m_photoUrl;
  QString m_initials;
  double m_size;
  std::function<void()> m_onTap;
  QPointer<NetworkImageLoader> m_loader;
  Shows m_shows = Shows::Initials;
  QImage m_photo;
  quint64 m_generation = 0;
  qreal m_spin = 0.0;
  QPointer<QVariantAnimation> m_spinner;
  QPointF m_inkCentre;
  qreal m_ink = 0.0;  // 0 none .. 1 the whole disc
  qreal m_inkAlpha = 0.0;
  QPointer<QVariantAnimation> m_inkAnimation;
};
