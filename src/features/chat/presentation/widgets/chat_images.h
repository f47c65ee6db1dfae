#pragma once
// The pictures of one conversation's rows: message pictures (a web address, or the
// picture's bytes as Base64 text) and members' photos. Web pictures come through the
// application's NetworkImageLoader, which fetches http and https addresses only; any
// other address is never opened and shows as broken. Base64 text is decoded once per
// message and kept while the conversation is shown.
//
// A row asks as it is painted; what is still loading is fetched once and `changed`
// tells the list to paint again when it has arrived.
#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>

#include <optional>

class NetworkImageLoader;
class QPainter;
class QRect;
struct ChatMessage;

class ChatImages : public QObject {
  Q_OBJECT
 public:
  enum class Shows { None, Loading, Picture, Broken, Blank };
  struct Picture {
    Shows shows = Shows::None;
    QImage image;  // with Picture
  };

  explicit ChatImages(QObject* parent = nullptr);
  // Tests give a loader of their own; the application's otherwise.
  void setLoader(NetworkImageLoader* loader) { m_loader = loader; }

  // The message's `image`: None when empty; a web address loads (Loading until it has
  // come, Broken when it failed or is not http(s)); other text is Base64: Broken when it
  // is not valid Base64, Blank when its bytes are not a picture.
  [[nodiscard]] Picture picture(const ChatMessage& message);
  // A member's photo when it has come; starts loading it otherwise.
  [[nodiscard]] std::optional<QImage> photo(const QString& address);

  // The picture decoded from Base64 text: a null image when the text is not valid
  // Base64 or the bytes are no picture; `valid` says which.
  [[nodiscard]] static QImage decodeBase64(const QString& text, bool* valid = nullptr);
  // Paints `photo` covering the circle in `disc`, cropped evenly (avatars in rows).
  static void paintRound(QPainter* p, const QRect& disc, const QImage& photo);
  // Whether `image` is a web address (the service's addresses start with "http").
  [[nodiscard]] static bool isAddress(const QString& image) { return image.startsWith(QLatin1String("http")); }

 Q_SIGNALS:
  void changed();

 private:
  [[nodiscard]] NetworkImageLoader& loader() const;
  void fetch(const QString& address);

  NetworkImageLoader* m_loader = nullptr;  // Not owned; the application's when null.
  QSet<QString> m_pending;
  QSet<QString> m_failed;
  QHash<QString, QImage> m_loaded;    // address -> picture, while shown
  QCache<QString, QImage> m_decoded;  // message id -> decoded Base64 picture
  QSet<QString> m_badBase64;
  QSet<QString> m_notPictures;
};
