/*
 * Hands links to the desktop, or records them and returns a preset answer.
 */
#include "platform/link_opener.h"

#include <QDesktopServices>

QCoro::Task<bool> SystemLinkOpener::open(QUrl url) { co_return QDesktopServices::openUrl(url); }

QCoro::Task<bool> RecordingLinkOpener::open(QUrl url) {
  opened.push_back(std::move(url));
  co_return answer;
}
