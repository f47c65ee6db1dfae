/*
 * Posts one image file with its two form fields and turns the answer into either a served address
 * or an exception. The short overload only supplies the shared ApiService; the other does the
 * work, and whatever postFile throws passes through to the awaiting caller.
 */
#include "core/services/photo_upload_service.h"

#include "core/services/api_errors.h"
#include "core/services/api_service.h"
#include "core/utils/json.h"

PhotoUploadService& PhotoUploadService::instance() {
  static PhotoUploadService service;
  return service;
}

QCoro::Task<QString> PhotoUploadService::upload(QString filePath, QString associatedId, QString uploadType) {
  return upload(ApiService::instance(), std::move(filePath), std::move(associatedId), std::move(uploadType));
}

// The coroutine keeps only a reference to api, so the caller's object must outlive the task.
QCoro::Task<QString> PhotoUploadService::upload(ApiService& api, QString filePath, QString associatedId,
                                                QString uploadType) {
  FieldList fields;
  fields.emplace_back(QStringLiteral("upload_type"), uploadType);
  fields.emplace_back(QStringLiteral("associated_id"), associatedId);
  const ApiResponse response = co_await api.postFile(std::move(fields), filePath);

  if (response.status == 200 || response.status == 201) {
    const Json body = json::parse(response.body);
    if (!body.is_object()) throw TypeError("the upload answer is not an object");
    const auto url = body.find("url");
    // A missing, null or empty url ends as the PlainError below; a number or an object is a
    // TypeError.
    if (url != body.end() && !url->is_null() && !url->is_string()) throw TypeError("the upload answer's url is not text");
    const QString address = url == body.end() || url->is_null() ? QString() : json::toQString(*url);
    if (address.isEmpty()) throw PlainError(QStringLiteral("Image upload returned no URL"));
    co_return address;
  }

  // Status 413 without a usable error text gives "Image upload failed (413)".
  QString message = QStringLiteral("Image upload failed (") + QString::number(response.status) + u')';
  try {
    const Json body = json::parse(response.body);
    if (body.is_object()) {
      const auto error = body.find("error");
      if (error != body.end() && error->is_string()) message = json::toQString(*error);
    }
  } catch (const FormatError&) {
    // A refusal that is not JSON keeps the status sentence.
  }
  throw PlainError(message);
}
