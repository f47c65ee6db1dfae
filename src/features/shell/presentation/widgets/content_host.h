#pragma once
// Holds the one screen of the shell that exists and cross-fades to the next: the old
// screen goes at once, and a picture of it fades out over the new one as that fades in.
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
  [[nodiscard]] bool isFading() const { return m_snapshot != nullptr; }

 Q_SIGNALS:
  // After every new screen and every resize, for what floats over the content.
  void resized();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void startSnapshot(const QPixmap& picture);
  void fadeIn(QWidget* screen);

  int m_key = -1;
  QPointer<QWidget> m_current;
  QPointer<QWidget> m_snapshot;
};

}  // namespace shell
