#include "multipart.h"

#include <QMap>

namespace service {

namespace {

// Splits "value; a=1; b=\"x;y\"" into its parameters, honouring quotes.
QMap<QByteArray, QByteArray> headerParameters(QByteArrayView header) {
  QMap<QByteArray, QByteArray> params;
  qsizetype i = header.indexOf(';');
  while (i >= 0 && i < header.size()) {
    ++i;
    while (i < header.size() && header[i] == ' ') ++i;
    const qsizetype eq = header.indexOf('=', i);
    if (eq < 0) break;
    const QByteArray key = header.sliced(i, eq - i).trimmed().toByteArray().toLower();
    i = eq + 1;
    QByteArray value;
    if (i < header.size() && header[i] == '"') {
      ++i;
      while (i < header.size() && header[i] != '"') {
        if (header[i] == '\\' && i + 1 < header.size()) ++i;
        value += header[i++];
      }
      ++i;  // closing quote
      i = header.indexOf(';', i);
    } else {
      const qsizetype end = header.indexOf(';', i);
      value = header.sliced(i, (end < 0 ? header.size() : end) - i).trimmed().toByteArray();
      i = end;
    }
    params.insert(key, value);
  }
  return params;
}

std::optional<FormPart> readPart(QByteArrayView raw) {
  const qsizetype split = raw.indexOf("\r\n\r\n");
  if (split < 0) return std::nullopt;
  FormPart part;
  bool formData = false;
  for (QByteArrayView line : QByteArray(raw.first(split).toByteArray()).split('\n')) {
    line = line.trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name == "content-disposition") {
      formData = value.toByteArray().toLower().startsWith("form-data");
      const auto params = headerParameters(value);
      part.name = params.value("name");
      if (params.contains("filename")) part.fileName = params.value("filename");
    } else if (name == "content-type") {
      part.contentType = value.toByteArray();
    }
  }
  if (!formData || part.name.isEmpty()) return std::nullopt;
  part.data = raw.sliced(split + 4).toByteArray();
  return part;
}

}  // namespace

std::optional<QList<FormPart>> parseMultipartForm(QByteArrayView contentType, const QByteArray& body) {
  if (!contentType.toByteArray().toLower().trimmed().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = headerParameters(contentType).value("boundary");
  if (boundary.isEmpty() || boundary.size() > 200) return std::nullopt;

  const QByteArray delimiter = "--" + boundary;
  qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf("\r\n" + delimiter);
  if (at < 0) return std::nullopt;
  at = body.indexOf(delimiter, at) + delimiter.size();

  QList<FormPart> parts;
  const QByteArray next = "\r\n" + delimiter;
  while (true) {
    if (body.sliced(at).startsWith("--")) return parts;  // the closing delimiter
    if (!body.sliced(at).startsWith("\r\n")) return std::nullopt;
    at += 2;
    const qsizetype end = body.indexOf(next, at);
    if (end < 0) return std::nullopt;
    auto part = readPart(QByteArrayView(body).sliced(at, end - at));
    if (!part) return std::nullopt;
    parts << *part;
    at = end + next.size();
  }
}

}  // namespace service
