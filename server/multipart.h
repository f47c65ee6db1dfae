#pragma once
// A reader for multipart/form-data bodies (RFC 7578), as QHttpMultiPart writes them.
// It walks the body once: each part's bytes are copied out once, nothing else is.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

namespace service {

struct FormPart {
  QByteArray name;
  std::optional<QByteArray> fileName;  // present on file parts; never used as a path
  QByteArray contentType;
  QByteArray data;
};

// The parts, or nothing when the content type has no boundary, the body is not a
// well-formed form, or it has more than maxParts parts.
[[nodiscard]] std::optional<QList<FormPart>> parseMultipartForm(QByteArrayView contentType, QByteArrayView body,
                                                                qsizetype maxParts);

}  // namespace service
