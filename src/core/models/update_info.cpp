#include "core/models/update_info.h"

#include "core/services/api_errors.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

const QString kFallbackFileName = QStringLiteral("Varnok MSI.exe");

// A value as text: a string as it stands, null as nothing, anything else as the JSON
// that spells it (a number keeps its decimal point: 18.0 stays "18.0").
QString textForm(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return json::toQString(value);
  return QString::fromStdString(value.dump());
}

const Json* field(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

QString textOf(const Json& object, const char* key) {
  const Json* value = field(object, key);
  return value ? textForm(*value) : QString();
}

qint64 buildOf(const Json& object, const char* key) {
  const Json* value = field(object, key);
  if (!value || value->is_null()) return 0;
  return UpdateInfo::buildNumberFrom(textForm(*value));
}

// An object or absent (null counts as absent); anything else makes the manifest unreadable.
const Json* objectOrNone(const Json& manifest, const char* key) {
  const Json* value = field(manifest, key);
  if (!value || value->is_null()) return nullptr;
  if (!value->is_object()) throw TypeError(std::string("update manifest: \"") + key + "\" is not an object");
  return value;
}

}  // namespace

// ---- UpdateAsset ----

UpdateAsset::UpdateAsset(QString url, QString fileName, std::optional<QString> sha256)
    : m_url(std::move(url)), m_fileName(std::move(fileName)), m_sha256(std::move(sha256)) {}

std::optional<UpdateAsset> UpdateAsset::maybeFromJson(const Json* object) {
  if (!object || object->is_null()) return std::nullopt;
  if (!object->is_object()) throw TypeError("update asset is not an object");
  const QString url = textOf(*object, "url").trimmed();
  if (url.isEmpty()) return std::nullopt;
  QString name = textOf(*object, "fileName").trimmed();
  if (name.isEmpty()) name = fileNameFromUrl(url);
  const QString digest = textOf(*object, "sha256").trimmed();
  return UpdateAsset(url, bareFileName(name), digest.isEmpty() ? std::nullopt : std::optional<QString>(digest));
}

bool UpdateAsset::isValid() const {
  static const QRegularExpression kDigest(QStringLiteral("^[0-9A-Fa-f]{64}$"));
  const QUrl address(m_url, QUrl::StrictMode);
  return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty() &&
         !m_fileName.isEmpty() && m_sha256 && kDigest.match(*m_sha256).hasMatch();
}

QString UpdateAsset::bareFileName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
  const QString bare = name.mid(cut + 1);
  if (bare.isEmpty() || bare == QLatin1String(".") || bare == QLatin1String("..") || bare.contains(u':')) return {};
  return bare;
}

QString UpdateAsset::fileNameFromUrl(const QString& url) {
  QString path = QUrl(url).path(QUrl::FullyEncoded);
  if (path.startsWith(u'/')) path.remove(0, 1);
  if (path.isEmpty()) return kFallbackFileName;
  // Segments are decoded one by one, so an encoded "/" inside the last one stays in it
  // (and the bare-name rule then cuts it away).
  return QUrl::fromPercentEncoding(path.section(u'/', -1).toUtf8());
}

// ---- UpdateInfo ----

qint64 UpdateInfo::buildNumberFrom(const QString& text) {
  static const QRegularExpression kInteger(QStringLiteral("^[+-]?[0-9]+$"));
  if (!kInteger.match(text).hasMatch()) return 0;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  return ok ? value : 0;
}

UpdateInfo UpdateInfo::fromJson(const Json& manifest) {
  if (!manifest.is_object()) throw TypeError("update manifest is not an object");
  UpdateInfo info;
  info.m_latestVersion = textOf(manifest, "latestVersion");
  info.m_latestBuild = buildOf(manifest, "latestBuild");
  info.m_requiredBuild = buildOf(manifest, "requiredBuild");
  const Json* title = field(manifest, "title");
  info.m_title = (!title || title->is_null()) ? kDefaultTitle : textForm(*title);

  if (const Json* notes = field(manifest, "notes"); notes && !notes->is_null()) {
    if (!notes->is_array()) throw TypeError("update manifest: \"notes\" is not a list");
    for (const Json& line : *notes) {
      // A null line is blank: its text form would put the word "null" in the notes.
      const QString text = textForm(line);
      if (!text.trimmed().isEmpty()) info.m_notes << text;
    }
  }

  info.m_windows = UpdateAsset::maybeFromJson(objectOrNone(manifest, "windows"));
  // The mobile package is read by the same rules, so a malformed one still makes the
  // manifest unreadable, and then dropped: this program installs only on Windows.
  (void)UpdateAsset::maybeFromJson(objectOrNone(manifest, "android"));
  return info;
}

std::optional<UpdateAsset> UpdateInfo::platformAsset() const {
  if (m_windows && m_windows->isValid()) return m_windows;
  return std::nullopt;
}
