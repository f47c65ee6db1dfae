// The system's file dialogs: QFileDialog, window-modal, awaited without a nested event loop.
#include "platform/file_dialogs.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

namespace {

// Opens `dialog` window-modal and waits for it to close; the chosen path, if any.
QCoro::Task<std::optional<QString>> await(QFileDialog* dialog) {
  // The dialog belongs to the window it covers, so it can be deleted with that window while this
  // coroutine is suspended. The guard then reads null, where the raw pointer would dangle.
  QPointer<QFileDialog> guarded(dialog);
  dialog->open();
  // QDialog emits finished on accept and on reject alike, so cancelling resumes the coroutine too.
  const int code = co_await qCoro(dialog, &QFileDialog::finished);
  if (!guarded) co_return std::nullopt;
  const QStringList chosen = dialog->selectedFiles();
  // Resumption can happen inside the dialog's own signal, so deletion is left to the event loop.
  dialog->deleteLater();
  if (code != QDialog::Accepted || chosen.isEmpty() || chosen.front().isEmpty()) co_return std::nullopt;
  co_return chosen.front();
}

// A null widget gives a dialog without a parent.
QWidget* windowOf(QWidget* over) { return over ? over->window() : nullptr; }

}  // namespace

QCoro::Task<std::optional<QString>> SystemFileDialogs::saveFile(QWidget* over, SaveRequest request) {
  // With the extension "pdf" the filter reads "PDF (*.pdf)".
  auto* dialog =
      new QFileDialog(windowOf(over), request.title, QDir(request.startFolder).filePath(request.proposedName),
                      QStringLiteral("%1 (*.%2)").arg(request.extension.toUpper(), request.extension));
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  // AnyFile admits a name that does not exist yet.
  dialog->setFileMode(QFileDialog::AnyFile);
  // A name typed without a suffix gets this one: "report" becomes "report.pdf".
  dialog->setDefaultSuffix(request.extension);
  dialog->selectFile(request.proposedName);
  co_return co_await await(dialog);
}

QCoro::Task<std::optional<QString>> SystemFileDialogs::chooseFolder(QWidget* over, FolderRequest request) {
  auto* dialog = new QFileDialog(windowOf(over), request.title, request.startFolder);
  dialog->setFileMode(QFileDialog::Directory);
  dialog->setOption(QFileDialog::ShowDirsOnly, true);
  co_return co_await await(dialog);
}

QCoro::Task<std::optional<QString>> SystemFileDialogs::openImage(QWidget* over, QString title) {
  auto* dialog = new QFileDialog(windowOf(over), title, QString(),
                                 QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setFileMode(QFileDialog::ExistingFile);
  co_return co_await await(dialog);
}
