/*
 * Keeps one process-wide pointer to the dialogs in use, with a fallback that cancels everything,
 * and answers scripted requests from queues without opening a window.
 */
#include "platform/file_dialogs.h"

namespace {

// Until the screens register theirs: every dialog cancelled.
ScriptedFileDialogs& noDialogs() {
  static ScriptedFileDialogs dialogs;
  return dialogs;
}

// Returns a reference to the pointer itself, so setRegistered can assign through it.
FileDialogs*& registeredDialogs() {
  static FileDialogs* dialogs = nullptr;
  return dialogs;
}

}  // namespace

FileDialogs& FileDialogs::registered() {
  FileDialogs* dialogs = registeredDialogs();
  return dialogs ? *dialogs : noDialogs();
}

// Takes no ownership: the object must outlive its registration, and null restores the cancelling
// fallback.
void FileDialogs::setRegistered(FileDialogs* dialogs) { registeredDialogs() = dialogs; }

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::openImage(QWidget*, QString) {
  ++m_imageRequests;
  std::optional<QString> answer;
  if (!m_imageAnswers.empty()) {
    answer = std::move(m_imageAnswers.front());
    m_imageAnswers.pop_front();
  }
  co_return answer;
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::saveFile(QWidget*, SaveRequest request) {
  m_saveRequests.push_back(std::move(request));
  std::optional<QString> answer;
  // front() on an empty deque is undefined, hence the check. With "a.pdf" then nullopt queued,
  // three calls give "a.pdf", cancelled, cancelled.
  if (!m_saveAnswers.empty()) {
    answer = std::move(m_saveAnswers.front());
    m_saveAnswers.pop_front();
  }
  co_return answer;
}

QCoro::Task<std::optional<QString>> ScriptedFileDialogs::chooseFolder(QWidget*, FolderRequest request) {
  // Recorded before the answer is chosen, so cancelled requests are remembered too.
  m_folderRequests.push_back(std::move(request));
  std::optional<QString> answer;
  if (!m_folderAnswers.empty()) {
    answer = std::move(m_folderAnswers.front());
    m_folderAnswers.pop_front();
  }
  co_return answer;
}
