/*
 * Cuts a form body into parts by searching for the boundary named in the content type. Each part
 * is split at its first blank line into headers and data, and one helper reads the parameters of
 * both the content type and the part headers. One malformed part makes the whole form fail, so a
 * caller never gets a partial list.
 */
#include "multipart.h"

#include <QMap>

namespace service {

namespace {

// Splits "value; a=1; b=\"x;y\"" into its parameters, honouring quotes.
QMap<QByteArray, QByteArray> headerParameters(QByteArrayView header) {
  QMap<QByteArray, QByteArray> params;
  // At the top of each round i stands on a semicolon, so the bare value before the first one is
  // skipped; -1 ends the loop.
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
        // A backslash is dropped and the character after it is taken as it is, so an escaped quote
        // does not end the value.
        if (header[i] == '\\' && i + 1 < header.size()) ++i;
        value += header[i++];
      }
      ++i;  // closing quote
      // Text between the closing quote and the next semicolon is ignored. If the quote never
      // closes, i is past the end, nothing is found and the loop stops.
      i = header.indexOf(';', i);
    } else {
      const qsizetype end = header.indexOf(';', i);
      value = header.sliced(i, (end < 0 ? header.size() : end) - i).trimmed().toByteArray();
      i = end;
    }
    // Names are in lower case here, and a repeated name keeps its last value.
    params.insert(key, value);
  }
  return params;
}

std::optional<FormPart> readPart(QByteArrayView raw) {
  const qsizetype split = raw.indexOf("\r\n\r\n");
  if (split < 0) return std::nullopt;
  FormPart part;
  bool formData = false;
  // Lines are cut at the line feed, and trimming removes the carriage return. A line without a
  // name before its colon is skipped.
  for (QByteArrayView head = raw.first(split); !head.isEmpty();) {
    const qsizetype eol = head.indexOf('\n');
    QByteArrayView line = (eol < 0 ? head : head.first(eol)).trimmed();
    head = eol < 0 ? QByteArrayView() : head.sliced(eol + 1);
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
    const QByteArrayView value = line.sliced(colon + 1).trimmed();
    if (name == "content-disposition") {
      formData = value.toByteArray().toLower().startsWith("form-data");
      const auto params = headerParameters(value);
      part.name = params.value("name");
      // Tests for presence, not content: filename="" still marks a file part, while a plain field
      // has no file name at all.
      if (params.contains("filename")) part.fileName = params.value("filename");
    } else if (name == "content-type") {
      part.contentType = value.toByteArray();
    }
  }
  if (!formData || part.name.isEmpty()) return std::nullopt;
  // Skips the four bytes of the blank line.
  part.data = raw.sliced(split + 4).toByteArray();
  return part;
}

}  // namespace

std::optional<QList<FormPart>> parseMultipartForm(QByteArrayView contentType, QByteArrayView body,
                                                  qsizetype maxParts) {
  if (!contentType.toByteArray().toLower().trimmed().startsWith("multipart/form-data")) return std::nullopt;
  const QByteArray boundary = headerParameters(contentType).value("boundary");
  if (boundary.isEmpty() || boundary.size() > 200) return std::nullopt;

  const QByteArray delimiter = "--" + boundary;
  // The line break before a delimiter belongs to the delimiter, so it does not end up in the
  // part's data.
  const QByteArray next = "\r\n" + delimiter;
  // The first delimiter may open the body or follow other text, which is skipped.
  qsizetype at = body.startsWith(delimiter) ? 0 : body.indexOf(next);
  if (at < 0) return std::nullopt;
  at = body.indexOf(delimiter, at) + delimiter.size();

  QList<FormPart> parts;
  while (true) {
    const QByteArrayView rest = body.sliced(at);
    if (rest.startsWith("--")) return parts;  // the closing delimiter
    if (!rest.startsWith("\r\n")) return std::nullopt;
    // Tested only once another part is announced, so a form with exactly maxParts parts still
    // reaches its closing delimiter.
    if (parts.size() == maxParts) return std::nullopt;
    at += 2;
    const qsizetype end = body.indexOf(next, at);
    if (end < 0) return std::nullopt;
    auto part = readPart(body.sliced(at, end - at));
    if (!part) return std::nullopt;
    parts << std::move(*part);
    // Every round starts just after a delimiter. With boundary "X", next is 5 bytes long, so a
    // part ending at 15 moves at to 20.
    at = end + next.size();
  }
}

}  // namespace service
