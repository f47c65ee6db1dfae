#pragma once
// The update manifest: a small JSON document naming the newest build, the oldest build
// that may still run, release notes and the Windows installer with its SHA-256 digest.
//
//   const UpdateInfo info = UpdateInfo::fromJson(json::parse(body));  // throws TypeError on a bad shape
//   if (const auto asset = info.platformAsset()) ... asset->url(), asset->fileName(), asset->sha256() ...
//
// Both records are immutable and made only by their readers, so every rule about what a
// manifest may say lives here and nowhere else.
#include "core/utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// One downloadable installer.
class UpdateAsset {
 public:
  // None when `object` is absent or null or its trimmed "url" is empty. Throws TypeError
  // when it is present but not an object.
  [[nodiscard]] static std::optional<UpdateAsset> maybeFromJson(const Json* object);

  [[nodiscard]] const QString& url() const { return m_url; }
  // A bare file name (no folder), or empty when the manifest gives no usable one.
  [[nodiscard]] const QString& fileName() const { return m_fileName; }
  // The expected digest as the manifest spells it (trimmed); compare without case.
  [[nodiscard]] const std::optional<QString>& sha256() const { return m_sha256; }

  // An HTTPS address, a usable file name and a digest of 64 hexadecimal digits. Only such
  // an asset is ever downloaded: over plain HTTP the digest would come from the same
  // unauthenticated answer as the file it vouches for.
  [[nodiscard]] bool isValid() const;

  // The name a file would be saved under: only the text after the last "/" or "\"
  // remains; empty when nothing usable is left (empty, ".", "..", or a colon, which on
  // Windows names a drive or a stream).
  [[nodiscard]] static QString bareFileName(const QString& name);
  // The last segment of the address's path; "Varnok MSI.exe" when the path has none.
  [[nodiscard]] static QString fileNameFromUrl(const QString& url);

  bool operator==(const UpdateAsset&) const = default;

 private:
  UpdateAsset(QString url, QString fileName, std::optional<QString> sha256);
  QString m_url;
  QString m_fileName;
  std::optional<QString> m_sha256;
};

// One manifest.
class UpdateInfo {
 public:
  inline static const QString kDefaultTitle = QStringLiteral("Varnok update available");

  // Throws TypeError when `manifest` is not an object, "notes" is neither a list nor
  // absent, or "windows" or "android" is neither an object nor absent.
  [[nodiscard]] static UpdateInfo fromJson(const Json& manifest);

  [[nodiscard]] const QString& latestVersion() const { return m_latestVersion; }
  [[nodiscard]] qint64 latestBuild() const { return m_latestBuild; }
  [[nodiscard]] qint64 requiredBuild() const { return m_requiredBuild; }
  [[nodiscard]] const QString& title() const { return m_title; }
  [[nodiscard]] const QStringList& notes() const { return m_notes; }
  [[nodiscard]] const std::optional<UpdateAsset>& windows() const { return m_windows; }

  // The Windows asset when it is valid; none otherwise.
  [[nodiscard]] std::optional<UpdateAsset> platformAsset() const;

  // The integer a build's text spells: an optional sign and decimal digits only, so
  // "18" is 18 while "18.0", "x" and "" are 0.
  [[nodiscard]] static qint64 buildNumberFrom(const QString& text);

  bool operator==(const UpdateInfo&) const = default;

 private:
  UpdateInfo() = default;
  QString m_latestVersion;
  qint64 m_latestBuild = 0;
  qint64 m_requiredBuild = 0;
  QString m_title;
  QStringList m_notes;
  std::optional<UpdateAsset> m_windows;
};
