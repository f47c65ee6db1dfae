/*
 * Takes picture uploads and serves the stored pictures back. An upload is checked in full, written
 * to the data directory under a random name, and then recorded in the photos table with the
 * content type found from its bytes. Serving goes the other way: the name must have the generated
 * form and a row in the table before the file is opened, and the recorded type is sent with it.
 * The name ties the two halves together, so its form must stay the same in both.
 */
#include "credentials.h"
#include "database.h"
#include "group_records.h"
#include "http_api.h"
#include "multipart.h"
#include "routes.h"
#include "user_records.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace service {

namespace {

// That is 10,485,760 bytes, held against the whole request body, so the form's other fields and
// boundaries count towards it too.
constexpr qsizetype kMaxUploadBytes = 10 * 1024 * 1024;
// The upload form has three parts; a few more are allowed for what clients add.
constexpr qsizetype kMaxFormParts = 8;

struct ImageKind {
  QByteArray contentType;
  QString extension;
};

// The picture's kind from its first bytes; what the client calls the file says nothing.
std::optional<ImageKind> sniffImage(const QByteArray& data) {
  if (data.startsWith("\x89PNG\r\n\x1a\n")) return ImageKind{"image/png", QStringLiteral("png")};
  if (data.startsWith("\xff\xd8\xff")) return ImageKind{"image/jpeg", QStringLiteral("jpg")};
  if (data.startsWith("GIF87a") || data.startsWith("GIF89a")) return ImageKind{"image/gif", QStringLiteral("gif")};
  // RIFF is a container that WAV and AVI files use as well, so the tag at offset 8 decides. Bytes
  // 4 to 7 hold a length and are skipped.
  if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP")
    return ImageKind{"image/webp", QStringLiteral("webp")};
  return std::nullopt;
}

// The first part of that name wins when a form repeats it. The result points into the given list,
// so it must not outlive it.
const FormPart* findPart(const QList<FormPart>& parts, const char* name) {
  for (const FormPart& part : parts)
    if (part.name == name) return &part;
  return nullptr;
}

// A part that carries a file name counts as missing here, just as the "file" part without one is
// refused in upload.
QString textField(const QList<FormPart>& parts, const char* name, qsizetype maxLength) {
  const FormPart* part = findPart(parts, name);
  if (!part || part->fileName) throw HttpError(400, QStringLiteral("The form field \"%1\" is missing").arg(QLatin1String(name)));
  return boundedText(QString::fromUtf8(part->data), name, maxLength);
}

QHttpServerResponse upload(Call& call) {
  const QByteArray& body = call.request().body();
  if (body.size() > kMaxUploadBytes) throw HttpError(413, QStringLiteral("The image is larger than 10 MB"));
  const auto parts = parseMultipartForm(call.request().value("Content-Type"), body, kMaxFormParts);
  if (!parts)
    throw HttpError(400, QStringLiteral("The upload must be a multipart form of at most %1 parts").arg(kMaxFormParts));

  const QString uploadType = textField(*parts, "upload_type", limits::kId);
  const QString associatedId = textField(*parts, "associated_id", limits::kId);
  static const QStringList kTypes{QStringLiteral("product"), QStringLiteral("chat"), QStringLiteral("group"),
                                  QStringLiteral("profile")};
  if (!kTypes.contains(uploadType)) throw HttpError(400, QStringLiteral("Unknown upload type"));
  // Chat and group pictures belong to a group: only its members may add them.
  if (uploadType == QLatin1String("chat") || uploadType == QLatin1String("group"))
    (void)groups::requireMember(call, associatedId);

  const FormPart* file = findPart(*parts, "file");
  if (!file || !file->fileName) throw HttpError(400, QStringLiteral("The form has no \"file\" part"));
  const auto kind = sniffImage(file->data);
  if (!kind) throw HttpError(415, QStringLiteral("Only PNG, JPEG, GIF or WebP images can be uploaded"));

  // Sixteen random bytes give 32 hex digits, the length servePhoto's pattern expects. A new image
  // kind needs its extension added to that pattern, or its pictures could not be fetched.
  const QString name = QString::fromLatin1(credentials::randomBytes(16).toHex()) + u'.' + kind->extension;
  // QSaveFile writes to a temporary file and puts it under the final name only on commit, so a
  // failed write leaves no partial picture there. The row is inserted afterwards and so never
  // names a file still being written.
  QSaveFile out(QDir(call.context().dataDir).filePath(name));
  if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size() || !out.commit())
    throw std::runtime_error("Cannot store the upload: " + out.errorString().toStdString());

  Database& db = *call.context().db;
  db.exec(QStringLiteral("INSERT INTO photos (name, owner_id, upload_type, associated_id, content_type, size, "
                         "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          {name, call.userId(), uploadType, associatedId, QString::fromLatin1(kind->contentType),
           file->data.size(), QDateTime::currentMSecsSinceEpoch()});

  const QString url = call.context().publicBaseUrl + QStringLiteral("/photos/") + name;
  // A profile photo is the caller's own and takes effect at once.
  if (uploadType == QLatin1String("profile")) users::setField(db, call.userId(), "image", text(url));
  return jsonResponse(201, Json{{"url", url.toStdString()}});
}

QHttpServerResponse servePhoto(Call& call) {
  static const QRegularExpression generated(QStringLiteral(R"(^[0-9a-f]{32}\.(png|jpg|gif|webp)$)"));
  const QString name = call.arg(0);
  // The pattern leaves no room for a slash or a parent directory, which keeps the path built below
  // inside the data directory.
  if (!generated.match(name).hasMatch()) throw HttpError(404, QStringLiteral("No such photo"));
  const QVariant contentType =
      call.context().db->scalar(QStringLiteral("SELECT content_type FROM photos WHERE name = ?"), {name});
  if (!contentType.isValid()) throw HttpError(404, QStringLiteral("No such photo"));
  QFile file(QDir(call.context().dataDir).filePath(name));
  if (!file.open(QIODevice::ReadOnly)) throw HttpError(404, QStringLiteral("No such photo"));
  QHttpServerResponse response(contentType.toByteArray(), file.readAll());
  // Tells browsers to keep to the content type sent instead of guessing one from the bytes.
  response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
  return response;
}

}  // namespace

void addPhotoRoutes(Router& router) {
  router.add(Method::Post, QStringLiteral("/photos/upload"), Access::Bearer, upload, limits::kUploadBodyBytes);
  // Pictures are shown by plain image views that send no service key; a picture's
  // 128-bit random name is what grants access to it.
  router.add(Method::Get, QStringLiteral("/photos/<arg>"), Access::Open, servePhoto);
}

}  // namespace service
