#pragma once
// Pages a described document and writes it as PDF bytes.
//
// The body's blocks flow down the pages between the header and the footer that every
// page carries; a table breaks between its rows and repeats its head row on the next
// page. The document is laid out once to count its pages and then drawn, so headers and
// footers can say "Page 2 of 3". A page of height 0 is a roll: one page exactly as tall
// as its content, as a thermal printer's paper is.
//
// Runs on any thread (nothing here touches a QObject of another thread); the fonts the
// nodes name must be registered before (document_fonts.h).
#include "core/documents/document_node.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <vector>

namespace documents {

// Builds the header or footer of page `page` (from 1) of `count`.
using PageBlock = std::function<NodePtr(int page, int count)>;

struct PageSetup {
  QSizeF size{};  // points; a height of 0 makes a roll
  QMarginsF margins{};
  PageBlock header{};  // may be empty
  PageBlock footer{};  // may be empty
  QString title{};     // the PDF's title entry
};

// Throws DocumentError when a block that cannot break is taller than a page's room.
[[nodiscard]] QByteArray renderPdf(const PageSetup& setup, const std::vector<NodePtr>& body);

}  // namespace documents
