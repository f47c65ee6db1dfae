#pragma once
// How the services bring a document to the print dialog without knowing a widget: they
// hand a PrintRequest to the PrintPresenter that the screens register at start-up
// (`registerScreenServices()`, core/widgets/screen_services.h). Below the screens this is
// an interface only, so no service includes a widget header.
//
//   if (PrintPresenter* p = PrintPresenter::registered())
//     p->present(context, container, std::move(request), QStringLiteral("Receipt print dialog"));
#include "core/services/print_paper_size.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QObject;
namespace state {
class ProviderContainer;
}

// What the print dialog offers: the paper sizes, a generator that lays the document out
// for a size, the size to start with, a title and optionally a base for the file name.
struct PrintRequest {
  using Generator = std::function<QCoro::Task<QByteArray>(PrintPaperSize)>;
  QList<PrintPaperSize> sizes;
  Generator generate;
  PrintPaperSize initialSize = PrintPaperSize::a4;
  QString title;
  std::optional<QString> suggestedFileName;
};

class PrintPresenter {
 public:
  virtual ~PrintPresenter() = default;
  // Opens the print dialog for `request` over the window of `context` (a widget) and
  // does not wait for it; nothing when `context` is no widget. A failure nobody handles
  // is logged as "<what> failed: <cause>".
  virtual void present(QObject* context, state::ProviderContainer& container, PrintRequest request, QString what) = 0;

  // The presenter the screens registered; none in a program without screens.
  [[nodiscard]] static PrintPresenter* registered();
  static void setRegistered(PrintPresenter* presenter);
};
