/*
 * Sends picking and uploading through two replaceable functions held for the whole process. While
 * one is empty, which is how both start, the system's file dialog or PhotoUploadService does the
 * work.
 */
#include "shared/widgets/image_upload.h"

#include "core/services/photo_upload_service.h"

#include <QFileDialog>
#include <QPointer>

namespace imageupload {

namespace {

Picker& pickerSeam() {
  static Picker picker;
  return picker;
}

Uploader& uploaderSeam() {
  static Uploader uploader;
  return uploader;
}

// A coroutine, so the strings are taken by value and live in its frame while it waits; `api` is
// only a pointer and must outlive the upload.
QCoro::Task<QString> uploadWithService(ApiService* api, QString path, QString id, QString type) {
  if (!api) co_return co_await PhotoUploadService::instance().upload(std::move(path), std::move(id), std::move(type));
  co_return co_await PhotoUploadService::instance().upload(*api, std::move(path), std::move(id), std::move(type));
}

}  // namespace

void setPicker(Picker picker) { pickerSeam() = std::move(picker); }
void setUploader(Uploader uploader) { uploaderSeam() = std::move(uploader); }

void pick(QWidget* over, const QString& title, std::function<void(QString path)> picked) {
  if (pickerSeam()) {
    pickerSeam()(over, std::move(picked));
    return;
  }
  auto* dialog = new QFileDialog(over->window(), title);
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // `over` is the connection's context, so once it is destroyed `picked` is no longer called.
  QObject::connect(dialog, &QFileDialog::fileSelected, over, [picked = std::move(picked)](const QString& path) {
    if (!path.isEmpty()) picked(path);
  });
  // Returns at once; the dialog deletes itself when it closes.
  dialog->open();
}

QCoro::Task<QString> upload(ApiService* api, QString filePath, QString associatedId, QString uploadType) {
  // Not a coroutine itself: it hands on the task of whichever uploader is in place.
  if (uploaderSeam()) return uploaderSeam()(std::move(filePath), std::move(associatedId), std::move(uploadType));
  return uploadWithService(api, std::move(filePath), std::move(associatedId), std::move(uploadType));
}

}  // namespace imageupload
