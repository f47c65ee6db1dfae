#pragma once
// Printers through the operating system's own tools: send a PDF file to a named printer,
// tell a PDF or XPS printer by its name, list the installed printers, let the user pick
// a folder, and open a file in its default program. One interface serves direct
// printing, the print dialog, the printer setup page and the report preview.
//
// Backends: Windows (PowerShell and wmic), CUPS (lpstat, lp, xdg-open) and a scripted one
// for screen tests. Each command is a child process run through a ProcessRunner, so the
// Windows backend is tested here by the exact program and arguments it hands over.
#include "core/services/api_errors.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class FileDialogs;
class QWidget;
class ProcessRunner;

// A print that was not handed over; what() is "Exception: " + the text, as friendlyError
// expects of the application's own failures.
struct PrintFailure : PlainError {
  using PlainError::PlainError;
};
// A print program that did not end within the print time limit.
struct PrintTimedOut : PrintFailure {
  PrintTimedOut() : PrintFailure(QStringLiteral("Printing timed out")) {}
};

class PrinterAccess {
 public:
  // A print program that never ends would otherwise keep its caller waiting for ever.
  static constexpr std::chrono::milliseconds kPrintTimeLimit{std::chrono::minutes(2)};

  virtual ~PrinterAccess() = default;

  // Completes once the file was handed to the printer; throws PrintFailure (or
  // PrintTimedOut) with the reason otherwise.
  [[nodiscard]] virtual QCoro::Task<void> printTo(QString pdfPath, QString printerName) = 0;
  // The installed printers, each once, in plain character-code order. A command that
  // ends with an error adds nothing; one that cannot be started throws.
  [[nodiscard]] virtual QCoro::Task<QStringList> discoverPrinters() = 0;
  // The folder the user picked, or nothing (also for every failure).
  [[nodiscard]] virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* over) = 0;
  // Opens the file in its default program; the opener's exit code. Throws when the opener
  // cannot be started.
  [[nodiscard]] virtual QCoro::Task<int> openFile(QString path) = 0;

  // A printer that writes files rather than paper: its name, in any case, holds "pdf" or "xps".
  [[nodiscard]] static bool isPdfOrXps(const QString& printerName);
  // The names in command output: split at runs of line breaks, trimmed, empty ones
  // dropped; with `dropHeading`, also every line reading "name" in any case.
  [[nodiscard]] static QStringList namesIn(const QString& output, bool dropHeading = false);
  // Each name once, sorted by plain character-code comparison (Zebra before brother).
  [[nodiscard]] static QStringList sortedUnique(const QStringList& names);
  // The error text of a failed print: the trimmed error and output, the non-empty ones
  // joined by a line feed, else Printer "<name>" rejected the PDF.
  [[nodiscard]] static QString rejectionText(const QString& standardError, const QString& standardOutput,
                                             const QString& printerName);
};

// PowerShell's PrintTo action and Get-Printer, wmic as the fall-back of discovery, the
// Windows folder browser and explorer.exe.
class WindowsPrinterAccess : public PrinterAccess {
 public:
  struct Options {
    std::chrono::milliseconds printTimeLimit = kPrintTimeLimit;
    QString scriptFolder;  // where the print script is written; empty: the private temporary folder
  };
  explicit WindowsPrinterAccess(ProcessRunner& runner) : WindowsPrinterAccess(runner, Options{}) {}
  WindowsPrinterAccess(ProcessRunner& runner, Options options) : m_runner(runner), m_options(std::move(options)) {}

  QCoro::Task<void> printTo(QString pdfPath, QString printerName) override;
  QCoro::Task<QStringList> discoverPrinters() override;
  QCoro::Task<std::optional<QString>> pickFolder(QWidget* over) override;
  QCoro::Task<int> openFile(QString path) override;

  // The script that prints its first argument (a PDF file) on its second (a printer).
  [[nodiscard]] static QString printScript();
  [[nodiscard]] static QString folderPickerScript();

 private:
  ProcessRunner& m_runner;
  Options m_options;
};

// CUPS: lpstat -e lists the queues, lp -d sends a file to one, xdg-open opens files, and
// the toolkit's folder chooser picks folders.
class CupsPrinterAccess : public PrinterAccess {
 public:
  struct Options {
    std::chrono::milliseconds printTimeLimit = kPrintTimeLimit;
  };
  CupsPrinterAccess(ProcessRunner& runner, FileDialogs& dialogs) : CupsPrinterAccess(runner, dialogs, Options{}) {}
  CupsPrinterAccess(ProcessRunner& runner, FileDialogs& dialogs, Options options)
      : m_runner(runner), m_dialogs(dialogs), m_options(options) {}

  QCoro::Task<void> printTo(QString pdfPath, QString printerName) override;
  QCoro::Task<QStringList> discoverPrinters() override;
  QCoro::Task<std::optional<QString>> pickFolder(QWidget* over) override;
  QCoro::Task<int> openFile(QString path) override;

 private:
  ProcessRunner& m_runner;
  FileDialogs& m_dialogs;
  Options m_options;
};

// The backend of this platform (Windows or CUPS), over real processes and dialogs.
[[nodiscard]] std::unique_ptr<PrinterAccess> makePlatformPrinterAccess(ProcessRunner& runner, FileDialogs& dialogs);

// Screen tests: printers, prints, folders and openings as scripted; every request remembered.
class ScriptedPrinterAccess : public PrinterAccess {
 public:
  struct Print {
    QString pdfPath;
    QString printerName;
    QByteArray bytes;  // the file's content when it was handed over
  };

  QCoro::Task<void> printTo(QString pdfPath, QString printerName) override;
  QCoro::Task<QStringList> discoverPrinters() override;
  QCoro::Task<std::optional<QString>> pickFolder(QWidget* over) override;
  QCoro::Task<int> openFile(QString path) override;

  // Discovery gives these names (sorted, each once) after `discoveryDelay`, or throws
  // while `discoveryFails` is set.
  QStringList printers;
  bool discoveryFails = false;
  std::chrono::milliseconds discoveryDelay{0};
  // Prints fail with this text while it is set (PrintTimedOut when it reads "timeout").
  std::optional<QString> printFailure;
  std::chrono::milliseconds printDelay{0};
  std::deque<std::optional<QString>> folderAnswers;  // nothing queued: nothing picked
  int openExitCode = 0;
  bool openCannotStart = false;

  int discoveries = 0;
  std::vector<Print> prints;
  QStringList opened;
};
