#pragma once
// The dialog that offers a newer build: the installed and the offered version, whether
// the update is required, the release notes, the download with its progress, and the
// button that starts the verified installer and closes the application.
//
//   co_await UpdateDialog::show(this, container, result.currentBuild(), result.currentVersionLabel(), *result.update);
//
// A required update (installed build below the manifest's requiredBuild) has no "Later"
// and is not closed by a click outside or Escape. Each opening has its own state; a
// download that runs on after its dialog closed still ends (its file stays), but nothing
// it reports reaches the closed dialog.
#include "core/models/update_info.h"
#include "core/services/update_service.h"
#include "core/state/provider.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

class UpdateDialog : public QFrame {
  Q_OBJECT
 public:
  static constexpr int kContentWidth = 460;
  inline static const QString kDownloadFallback =
      QStringLiteral("Download failed. Check your connection and try again.");
  inline static const QString kOpenFallback = QStringLiteral("Could not open the installer. Please try again.");

  // Opens the dialog over `context`'s window; completes when it closes.
  [[nodiscard]] static QCoro::Task<void> show(QWidget* context, state::ProviderContainer& container,
                                              qint64 installedBuild, QString installedVersionLabel, UpdateInfo update);

  UpdateDialog(UpdateService* service, qint64 installedBuild, QString installedVersionLabel, UpdateInfo update,
               QWidget* parent = nullptr);

  // The installed build is lower than the update's requiredBuild.
  [[nodiscard]] bool required() const { return m_installedBuild < m_update.requiredBuild(); }
  [[nodiscard]] bool downloading() const { return m_downloading; }
  [[nodiscard]] double progress() const { return m_progress; }
  [[nodiscard]] const std::optional<DownloadedUpdate>& downloadedFile() const { return m_downloadedFile; }
  [[nodiscard]] const std::optional<QString>& errorText() const { return m_errorText; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

  // The progress as a whole percentage: clamped to 0..100 and rounded, then "%".
  [[nodiscard]] static QString percentText(double progress);

 private:
  class LinearProgress;

  void render();
  void renderProgress();
  [[nodiscard]] QCoro::Task<void> downloadOrOpen();
  [[nodiscard]] QCoro::Task<void> openInstaller();
  void addNotes(QVBoxLayout* column);

  UpdateService* m_service;  // Not owned; outlives every dialog.
  qint64 m_installedBuild;
  QString m_installedVersionLabel;
  UpdateInfo m_update;

  bool m_downloading = false;
  double m_progress = 0.0;
  std::optional<DownloadedUpdate> m_downloadedFile;
  std::optional<QString> m_errorText;
  bool m_handingOver = false;

  QWidget* m_scroll;
  QLabel* m_hint;
  QWidget* m_progressRow;
  LinearProgress* m_progressBar;
  QLabel* m_percent;
  QLabel* m_success;
  QLabel* m_error;
  QPushButton* m_later;
  QPushButton* m_download;
  QPushButton* m_open;
};
