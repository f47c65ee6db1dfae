#pragma once
// Reads a PDF made in memory back the way a viewer would (QtPdf): its pages, their
// sizes in points and their text, and renders a page to a PNG to be looked at.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QPdfDocument>
#include <QSizeF>
#include <QString>

#include <memory>

namespace testsupport {

class PdfProbe {
 public:
  explicit PdfProbe(QByteArray bytes);
  PdfProbe(const PdfProbe&) = delete;
  PdfProbe& operator=(const PdfProbe&) = delete;

  [[nodiscard]] bool loaded() const;
  [[nodiscard]] int pageCount() const;
  [[nodiscard]] QSizeF pageSize(int page) const;
  [[nodiscard]] QString text(int page) const;
  // Where the page's text stands, in points from the top left.
  [[nodiscard]] QRectF textBounds(int page) const;
  // Whether the page's text holds `needle`, blanks aside: a viewer reads the gaps between
  // words back as it judges them, not as they were written.
  [[nodiscard]] bool contains(int page, const QString& needle) const;
  // Every page's text, pages joined by a line break.
  [[nodiscard]] QString allText() const;
  // Page `page` at `scale` pixels per point on white.
  [[nodiscard]] QImage render(int page, double scale = 2) const;
  // Renders page `page` and saves it as a picture to look at (support/shots.h); false
  // when the page does not render.
  [[nodiscard]] bool savePng(int page, const QString& name, double scale = 2) const;

 private:
  QByteArray m_bytes;
  std::unique_ptr<QPdfDocument> m_document;
  QBuffer* m_buffer;  // Owned by m_document.
};

}  // namespace testsupport
