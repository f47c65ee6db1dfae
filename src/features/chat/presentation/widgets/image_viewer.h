#pragma once
// A chat picture over the whole window: on black, 12 px inside the window's edges, the
// picture at its natural size (smaller only when it would not fit), centred, with a white
// close button at the top right. Web pictures come through the same loader as the
// bubbles (http and https only); Base64 text is decoded again, and text that is not
// Base64 shows the broken-image icon.
//
//   co_await ImageViewer::show(this, message.image);
#include <QCoroTask>
#include <QImage>
#include <QWidget>

class NetworkImageLoader;

class ImageViewer : public QWidget {
  Q_OBJECT
 public:
  enum class Shows { Loading, Picture, Broken, Blank };

  explicit ImageViewer(QString image, NetworkImageLoader* loader = nullptr, QWidget* parent = nullptr);

  [[nodiscard]] Shows shows() const { return m_shows; }
  [[nodiscard]] const QImage& picture() const { return m_picture; }

  // Completes when the viewer has closed.
  static QCoro::Task<void> show(QWidget* over, QString image, NetworkImageLoader* loader = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> load(QString address, NetworkImageLoader* loader);

  Shows m_shows = Shows::Loading;
  QImage m_picture;
  QWidget* m_close;
};
