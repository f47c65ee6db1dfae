#pragma once
// Opens a web or mail link in the system's browser or mail program. Tests record the
// links through RecordingLinkOpener instead of starting anything.
//
//   co_await container.read(linkOpenerProvider)->open(QUrl(QStringLiteral("https://varnok.app")));
#include <QCoroTask>
#include <QUrl>

#include <vector>

class LinkOpener {
 public:
  virtual ~LinkOpener() = default;
  // Whether the system took the link; nothing is thrown.
  [[nodiscard]] virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// QDesktopServices: the default browser for http(s), the mail program for mailto.
class SystemLinkOpener : public LinkOpener {
 public:
  QCoro::Task<bool> open(QUrl url) override;
};

class RecordingLinkOpener : public LinkOpener {
 public:
  QCoro::Task<bool> open(QUrl url) override;

  std::vector<QUrl> opened;
  bool answer = true;
};
