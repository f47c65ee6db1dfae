#pragma once
// The system's file dialogs, opened without a nested event loop and awaited: the save
// dialog for PDFs, the folder chooser and the picker of one image file. Tests answer them through ScriptedFileDialogs.
// The system's dialogs are widgets: SystemFileDialogs is built with the screens
// (system_file_dialogs.cpp), which register it at start-up; below them this is an
// interface only.
//
//   const auto path = co_await dialogs.saveFile(this, {.title = "Save PDF", .extension = "pdf",
//                                                      .proposedName = name, .startFolder = folder});
//   if (!path) ...  // cancelled
#include <QCoroTask>
#include <QString>

#include <deque>
#include <optional>
#include <vector>

class QWidget;

class FileDialogs {
 public:
  struct SaveRequest {
    QString title;
    QString extension;     // the one extension offered, without the dot; also the default suffix
    QString proposedName;  // a file name, proposed in `startFolder`
    QString startFolder;
  };
  struct FolderRequest {
    QString title;
    QString startFolder;
  };

  virtual ~FileDialogs() = default;
  // The chosen path, or nothing when the user cancelled. A name typed without the
  // extension gets it (the overwrite question is then asked about the file written).
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> saveFile(QWidget* over, SaveRequest request) = 0;
  // The chosen folder, or nothing when the user cancelled.
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> chooseFolder(QWidget* over, FolderRequest request) = 0;
  // One existing image file, or nothing when the user cancelled.
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> openImage(QWidget* over, QString title) = 0;

  // The system's dialogs as the screens registered them (registerScreenServices()); a
  // program without screens gets dialogs that are always cancelled.
  [[nodiscard]] static FileDialogs& registered();
  static void setRegistered(FileDialogs* dialogs);
};

// QFileDialog, window-modal over `over`'s window.
class SystemFileDialogs : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QWidget* over, SaveRequest request) override;
  QCoro::Task<std::optional<QString>> chooseFolder(QWidget* over, FolderRequest request) override;
  QCoro::Task<std::optional<QString>> openImage(QWidget* over, QString title) override;
};

// Tests: answers queued in order (nothing queued: cancelled), requests remembered.
class ScriptedFileDialogs : public FileDialogs {
 public:
  QCoro::Task<std::optional<QString>> saveFile(QWidget* over, SaveRequest request) override;
  QCoro::Task<std::optional<QString>> chooseFolder(QWidget* over, FolderRequest request) override;
  QCoro::Task<std::optional<QString>> openImage(QWidget* over, QString title) override;

  void queueImage(std::optional<QString> answer) { m_imageAnswers.push_back(std::move(answer)); }
  [[nodiscard]] int imageRequests() const { return m_imageRequests; }
  void queueSave(std::optional<QString> answer) { m_saveAnswers.push_back(std::move(answer)); }
  void queueFolder(std::optional<QString> answer) { m_folderAnswers.push_back(std::move(answer)); }
  [[nodiscard]] const std::vector<SaveRequest>& saveRequests() const { return m_saveRequests; }
  [[nodiscard]] const std::vector<FolderRequest>& folderRequests() const { return m_folderRequests; }

 private:
  std::deque<std::optional<QString>> m_saveAnswers;
  std::deque<std::optional<QString>> m_folderAnswers;
  std::deque<std::optional<QString>> m_imageAnswers;
  int m_imageRequests = 0;
  std::vector<SaveRequest> m_saveRequests;
  std::vector<FolderRequest> m_folderRequests;
};
