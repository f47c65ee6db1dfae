#pragma once
// Choosing one picture from the user's files and sending it to the service, as every
// form with a picture does it (the product form, the chat's "Image"). The picker opens
// without a nested event loop and calls back only when a file was chosen; the upload
// gives the stored picture's address or throws (PhotoUploadService says what).
//
//   imageupload::pick(this, QStringLiteral("Choose an image"), [self](QString path) { ... });
//   QCoro::Task<QString> sent = imageupload::upload(api, path, groupId, QStringLiteral("chat"));
//
// Tests put their own picker and uploader in place; an empty one restores the real one.
#include <QCoroTask>
#include <QString>

#include <functional>

class ApiService;
class QWidget;

namespace imageupload {

using Picker = std::function<void(QWidget* over, std::function<void(QString path)> picked)>;
using Uploader = std::function<QCoro::Task<QString>(QString filePath, QString associatedId, QString uploadType)>;

void setPicker(Picker picker);
void setUploader(Uploader uploader);

// The system's picker of one image file over `over`'s window, titled `title`.
void pick(QWidget* over, const QString& title, std::function<void(QString path)> picked);
// `uploadType` is "product", "chat", "group" or "profile".
[[nodiscard]] QCoro::Task<QString> upload(ApiService* api, QString filePath, QString associatedId, QString uploadType);

}  // namespace imageupload
