#pragma once
// Holds the one screen of the shell that exists and cross-fades to the next: the old
// screen is hidden at once, and a picture of it, as the window last showed it, fades out
// over the new one. A new screen that comes together over turns (StagedBuild) is not
// seen in pieces: the picture stands over it, opaque, until it is whole, then fades (or,
// with motion reduced, goes). The new screen paints in full from its first frame; the old one is
// destroyed once that frame is painted, so neither a render of the old screen nor its
// destruction comes before the new screen is seen.
//
// A bottom inset keeps a band at the foot free of the screen, for what floats there (the
// narrow layout's group switcher): every screen's end, scrolled or fixed, lies above it.
#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace shell {

class ContentHost : public QWidget {
  Q_OBJECT
 public:
  explicit ContentHost(QWidget* parent = nullptr);

  // Builds and shows the screen for `key` unless it is shown already; true when it built.
  bool showScreen(int key, const std::function<QWidget*()>& build);

  [[nodiscard]] QWidget* current() const { return m_current; }
  void setBottomInset(int pixels);
  [[nodiscard]] int bottomInset() const { return m_bottomInset; }
  // Where the screen lies: all of the host but the inset.
  [[nodiscard]] QRect screenRect() const;
  [[nodiscard]] bool isFading() const { return m_snapshot != nullptr; }

 Q_SIGNALS:
  // After every new screen and every resize, for what floats over the content.
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the window last showed where the content is; a render of the screen where the
  // window keeps no such picture.
  [[nodiscard]] QImage shownPicture();
  // Makes the block the first picture is taken into, on a worker.
  [[nodiscard]] QCoro::Task<void> preparePictureBlock();
  // The picture fades out at once, or (`hold`) stands opaque until the new screen is
  // whole (StagedBuild), then fades.
  void startSnapshot(const QImage& picture, bool hold);
  void awaitWholeScreen(int turnsLeft);
  void fadeSnapshot();
  // Destroys the screens that left once the current one has painted.
  void retire(QWidget* old);
  void destroyRetired();

  int m_key = -1;
  int m_bottomInset = 0;
  QPointer<QWidget> m_current;
  QPointer<QWidget> m_snapshot;
  QList<QPointer<QWidget>> m_retired;
  // The last picture taken, kept to take the next into (windowPicture).
  QImage m_picture;
};

}  // namespace shell
