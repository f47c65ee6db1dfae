#pragma once
// The one dialog through which documents are printed or saved: receipts, the customer
// statement and the reports. The caller hands it the paper sizes to offer, a generator
// that lays the document out for a size, the size to start with, a title and optionally
// a base for the file name. Each opening starts afresh: the caller's size, a new printer
// discovery and the default save folder.
//
//   async::start(PrintDialog::show(this, container, {.sizes = {PrintPaperSize::a4, PrintPaperSize::letter},
//                                                    .generate = makeStatement, .initialSize = PrintPaperSize::a4,
//                                                    .title = QStringLiteral("Print Statement")}),
//                QStringLiteral("Statement print dialog"));
//
// A save or print that runs when the dialog is closed goes on to its end; only its
// result is dropped.
#include "core/services/print_paper_size.h"
#include "core/services/print_presenter.h"
#include "core/state/provider.h"
#include "platform/file_dialogs.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class BusyIndicator;
class PaperSizeTile;
class PrinterAccess;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

class PrintDialog : public QFrame {
  Q_OBJECT
 public:
  using Generator = PrintRequest::Generator;
  using Options = PrintRequest;

  static constexpr int kMaxWidth = 560;

  // Shows the dialog over `context`'s window; completes when it closes. A tap outside
  // closes it.
  [[nodiscard]] static QCoro::Task<void> show(QWidget* context, state::ProviderContainer& container, Options options);
  // The presenter the services print through (registered by registerScreenServices()).
  [[nodiscard]] static PrintPresenter& presenter();

  PrintDialog(state::ProviderContainer& container, Options options, QWidget* parent = nullptr);

  // The PDF's file name: the suggested name (else the title) as a slug, "receipt" when
  // nothing is left, then "_", the size's name and ".pdf".
  [[nodiscard]] QString safePdfFileName() const;
  // Writes `bytes` to `path` (".pdf" appended unless it ends so in any case), making
  // missing folders and replacing an existing file; the path written. Throws FormatError
  // when the bytes are not a PDF.
  static QString writeVerifiedPdf(QString path, const QByteArray& bytes);

  [[nodiscard]] PrintPaperSize selectedSize() const { return m_selectedSize; }
  [[nodiscard]] const QStringList& printers() const { return m_printers; }
  [[nodiscard]] const std::optional<QString>& selectedPrinter() const { return m_selectedPrinter; }
  [[nodiscard]] bool loadingPrinters() const { return m_loadingPrinters; }
  [[nodiscard]] bool busy() const { return m_busy; }
  [[nodiscard]] const std::optional<QString>& status() const { return m_status; }
  [[nodiscard]] bool statusIsError() const { return m_statusIsError; }
  [[nodiscard]] const QString& saveFolder() const { return m_saveFolder; }

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;

 private:
  void render();
  void setStatus(std::optional<QString> text, bool isError);
  [[nodiscard]] QCoro::Task<void> loadPrinters();
  [[nodiscard]] QCoro::Task<void> browseSaveFolder();
  [[nodiscard]] QCoro::Task<void> savePdf();
  [[nodiscard]] QCoro::Task<void> print();
  [[nodiscard]] QString defaultSaveFolder() const;
  [[nodiscard]] FileDialogs::SaveRequest saveRequest() const;
  [[nodiscard]] static QCoro::Task<std::optional<QString>> savePdfBytesWithPicker(FileDialogs* dialogs,
                                                                                  QPointer<QWidget> over,
                                                                                  FileDialogs::SaveRequest request,
                                                                                  QByteArray bytes);

  Options m_options;
  PrinterAccess* m_printerAccess;  // Not owned.
  FileDialogs* m_fileDialogs;      // Not owned.

  PrintPaperSize m_selectedSize;
  QStringList m_printers;
  std::optional<QString> m_selectedPrinter;
  bool m_loadingPrinters = true;
  bool m_busy = false;
  std::optional<QString> m_status;
  bool m_statusIsError = false;
  QString m_saveFolder;

  std::vector<PaperSizeTile*> m_tiles;
  QLabel* m_saveFolderLabel;
  QPushButton* m_browse;
  QStackedWidget* m_printerArea;
  QComboBox* m_printerField;
  QWidget* m_statusRow;
  QLabel* m_statusIcon;
  QLabel* m_statusLabel;
  QPushButton* m_save;
  QPushButton* m_print;
  BusyIndicator* m_saveSpinner;
  BusyIndicator* m_printSpinner;
};
