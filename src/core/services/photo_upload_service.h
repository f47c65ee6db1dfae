#pragma once
// Sends one local image to the service and gives back the address it is served under.
// Product, chat, group and profile pictures all go through here.
#include <QCoroTask>
#include <QString>

class ApiService;

class PhotoUploadService {
 public:
  static PhotoUploadService& instance();

  // uploadType is "product", "chat", "group" or "profile"; associatedId the product's
  // or group's id, empty for a profile photo. Throws the client's ApiException for
  // transport failures and time-outs, PlainError with a message for the user when the
  // service refuses or gives no address, FormatError/TypeError for a malformed answer.
  [[nodiscard]] QCoro::Task<QString> upload(ApiService& api, QString filePath, QString associatedId,
                                            QString uploadType);
  [[nodiscard]] QCoro::Task<QString> upload(QString filePath, QString associatedId, QString uploadType);
};
