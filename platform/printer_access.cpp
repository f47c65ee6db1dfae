/*
 * Drives printers by running the platform's command-line tools through a ProcessRunner and turning
 * exit codes and output text into results or exceptions. In both real backends printer lists pass
 * through namesIn and sortedUnique, and a print command that ends with an error gets its message
 * from rejectionText. While printing, the runner's start errors and timeouts become PrintFailure
 * and PrintTimedOut; discovery and opening let a start error reach the caller, and folder picking
 * turns failures into no choice. The scripted backend runs no program and answers from its public
 * fields.
 */
#include "platform/printer_access.h"

#include "core/services/receipt_names.h"
#include "core/utils/private_files.h"
#include "platform/file_dialogs.h"
#include "platform/process_runner.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString kPowerShell = QStringLiteral("powershell");

// Without a profile, the user's own startup scripts cannot add lines to output that is parsed as
// printer names. The policy switch lets the print script run from a file where the default policy
// would refuse script files.
QStringList powerShellSwitches() {
  return {QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass")};
}

// Keeps the order of first appearance and compares exactly, so names differing only in case both
// stay.
void addNew(QStringList& into, const QStringList& names) {
  for (const QString& name : names) {
    if (!into.contains(name)) into << name;
  }
}

}  // namespace

// ---- shared rules --------------------------------------------------------------------

bool PrinterAccess::isPdfOrXps(const QString& printerName) { return receiptnames::isPdfOrXpsPrinter(printerName); }

// Splitting at runs makes \r\n one break. With dropHeading, "Name\r\nHP \r\n\r\nZebra" gives HP
// and Zebra; without it, "Name" would be listed as a printer, and a real printer of that name is
// why the flag is off by default.
QStringList PrinterAccess::namesIn(const QString& output, bool dropHeading) {
  static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
  QStringList names;
  for (const QString& piece : output.split(breaks)) {
    const QString name = piece.trimmed();
    if (name.isEmpty()) continue;
    if (dropHeading && name.compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0) continue;
    names << name;
  }
  return names;
}

// Duplicates go first, then the sort: brother, Zebra, brother becomes Zebra, brother, since Z
// (0x5A) is below b (0x62).
QStringList PrinterAccess::sortedUnique(const QStringList& names) {
  QStringList out;
  addNew(out, names);
  // QString's operator< compares UTF-16 code units, not the locale's collation.
  std::sort(out.begin(), out.end());
  return out;
}

// Error text comes before output, and text that is only white space counts as none. The program's
// own words are returned without passing through arg(), so a percent sign in them stays as it is.
QString PrinterAccess::rejectionText(const QString& standardError, const QString& standardOutput,
                                     const QString& printerName) {
  QStringList parts;
  if (!standardError.trimmed().isEmpty()) parts << standardError.trimmed();
  if (!standardOutput.trimmed().isEmpty()) parts << standardOutput.trimmed();
  if (!parts.isEmpty()) return parts.join(QLatin1Char('\n'));
  return QStringLiteral("Printer \"%1\" rejected the PDF.").arg(printerName);
}

// ---- Windows -------------------------------------------------------------------------

QString WindowsPrinterAccess::printScript() {
  // Write-Error puts the reason on standard error, where rejectionText finds it; codes 2 and 3
  // mark a missing file and an unknown printer. The printer is wrapped in quotes because
  // Start-Process joins its arguments unquoted, and "HP Laser 2" would arrive as three.
  // WaitForExit has no limit of its own, so the runner's time limit is what bounds the wait. When
  // no process object comes back, the script ends with 0.
  return QStringLiteral(
      "$file = $args[0]\n"
      "$printer = $args[1]\n"
      "if (-not (Test-Path -LiteralPath $file)) {\n"
      "  Write-Error \"PDF file was not created: $file\"\n"
      "  exit 2\n"
      "}\n"
      "$printerExists = Get-Printer -Name $printer -ErrorAction SilentlyContinue\n"
      "if (-not $printerExists) {\n"
      "  Write-Error \"Printer not found: $printer\"\n"
      "  exit 3\n"
      "}\n"
      "$quotedPrinter = '\"' + $printer + '\"'\n"
      "$p = Start-Process -FilePath $file -Verb PrintTo -ArgumentList $quotedPrinter -PassThru -ErrorAction Stop\n"
      "if ($p -ne $null) {\n"
      "  $p.WaitForExit()\n"
      "  if ($p.ExitCode -ne $null) { exit $p.ExitCode }\n"
      "}\n"
      "exit 0\n");
}

// The path is printed only after OK. Cancelling leaves the output empty, which pickFolder reads as
// no choice.
QString WindowsPrinterAccess::folderPickerScript() {
  return QStringLiteral(
      "Add-Type -AssemblyName System.Windows.Forms\n"
      "$d = New-Object System.Windows.Forms.FolderBrowserDialog\n"
      "$d.Description = \"Select folder to save PDF\"\n"
      "$d.SelectedPath = [System.Environment]::GetFolderPath(\"MyDocuments\")\n"
      "if ($d.ShowDialog() -eq \"OK\") { $d.SelectedPath }\n");
}

QCoro::Task<void> WindowsPrinterAccess::printTo(QString pdfPath, QString printerName) {
  // The file and the printer reach the script as its own arguments through -File. With
  // -Command, PowerShell would join trailing arguments into the command text, so a name
  // holding ; or $(...) would run as code.
  const QString folder = m_options.scriptFolder.isEmpty() ? privatefiles::tempFolder() : m_options.scriptFolder;
  const QString script = QDir(folder).filePath(QStringLiteral("print_to.ps1"));
  try {
    // A script that cannot be written is reported as PrintFailure, so callers handle it like a
    // refused print.
    privatefiles::writeFile(script, printScript().toUtf8());
  } catch (const std::exception& e) {
    throw PrintFailure(QString::fromUtf8(e.what()));
  }
  // The switches must come before -File: whatever follows the script's path goes to the script,
  // here the PDF as $args[0] and the printer as $args[1].
  QStringList arguments = powerShellSwitches();
  arguments << QStringLiteral("-File") << QDir::toNativeSeparators(script)
            << QDir::toNativeSeparators(QFileInfo(pdfPath).absoluteFilePath()) << printerName;
  ProcessResult result;
  try {
    result = co_await m_runner.run(kPowerShell, arguments, m_options.printTimeLimit);
  } catch (const ProcessTimeout&) {
    // PrintTimedOut is itself a PrintFailure, so a caller that wants to tell the two apart must
    // catch it first.
    throw PrintTimedOut();
  } catch (const ProcessStartError& e) {
    throw PrintFailure(QString::fromUtf8(e.what()));
  }
  if (result.exitCode != 0)
    throw PrintFailure(rejectionText(result.standardError, result.standardOutput, printerName));
}

// wmic is asked only when Get-Printer failed or listed nothing. A start error is not caught, so if
// PowerShell cannot start, the exception leaves before wmic is tried.
QCoro::Task<QStringList> WindowsPrinterAccess::discoverPrinters() {
  QStringList names;
  const QStringList getPrinter = powerShellSwitches()
                                 << QStringLiteral("-Command")
                                 << QStringLiteral("Get-Printer | Sort-Object Name | Select-Object -ExpandProperty Name");
  const ProcessResult listed = co_await m_runner.run(kPowerShell, getPrinter);
  if (listed.exitCode == 0) addNew(names, namesIn(listed.standardOutput));
  if (names.isEmpty()) {
    const QStringList wmic{QStringLiteral("printer"), QStringLiteral("get"), QStringLiteral("name")};
    const ProcessResult fallback = co_await m_runner.run(QStringLiteral("wmic"), wmic);
    // wmic prints the column heading as a line of its own, hence the flag.
    if (fallback.exitCode == 0) addNew(names, namesIn(fallback.standardOutput, true));
  }
  co_return sortedUnique(names);
}

// The dialog belongs to the PowerShell process, so the widget is unused. No time limit is passed,
// since the user may take as long as they like to choose.
QCoro::Task<std::optional<QString>> WindowsPrinterAccess::pickFolder(QWidget*) {
  try {
    const QStringList arguments{QStringLiteral("-Command"), folderPickerScript()};
    const ProcessResult picked = co_await m_runner.run(kPowerShell, arguments);
    const QString folder = picked.standardOutput.trimmed();
    if (folder.isEmpty()) co_return std::nullopt;
    co_return folder;
  } catch (...) {
    co_return std::nullopt;
  }
}

// The exit code is passed on without being judged; its meaning is left to the caller.
QCoro::Task<int> WindowsPrinterAccess::openFile(QString path) {
  const QStringList arguments{QDir::toNativeSeparators(path)};
  const ProcessResult opened = co_await m_runner.run(QStringLiteral("explorer.exe"), arguments);
  co_return opened.exitCode;
}

// ---- CUPS ----------------------------------------------------------------------------

QCoro::Task<void> CupsPrinterAccess::printTo(QString pdfPath, QString printerName) {
  const QFileInfo file(pdfPath);
  // Checked before lp runs, so a missing file gets a message of its own instead of lp's wording.
  if (!file.exists()) throw PrintFailure(QStringLiteral("PDF file was not created: ") + pdfPath);
  ProcessResult result;
  try {
    // An absolute path never begins with "-", so lp cannot read the file as an option.
    const QStringList arguments{QStringLiteral("-d"), printerName, file.absoluteFilePath()};
    result = co_await m_runner.run(QStringLiteral("lp"), arguments, m_options.printTimeLimit);
  } catch (const ProcessTimeout&) {
    throw PrintTimedOut();
  } catch (const ProcessStartError& e) {
    throw PrintFailure(QString::fromUtf8(e.what()));
  }
  if (result.exitCode == 0) co_return;
  // lp words a missing queue in the user's language; the queue list says it plainly.
  std::optional<QStringList> queues;
  // This lookup only improves the message. If it throws, queues stays empty and the text of the
  // failed lp run is reported instead.
  try {
    queues = co_await discoverPrinters();
  } catch (...) {
  }
  if (queues && !queues->contains(printerName)) throw PrintFailure(QStringLiteral("Printer not found: ") + printerName);
  throw PrintFailure(rejectionText(result.standardError, result.standardOutput, printerName));
}

// The output has one queue per line and no heading, so namesIn runs without dropHeading.
QCoro::Task<QStringList> CupsPrinterAccess::discoverPrinters() {
  const QStringList arguments{QStringLiteral("-e")};
  const ProcessResult listed = co_await m_runner.run(QStringLiteral("lpstat"), arguments);
  if (listed.exitCode != 0) co_return QStringList{};
  co_return sortedUnique(namesIn(listed.standardOutput));
}

// The chooser opens at the user's documents folder. A cancelled dialog, a blank path and an
// exception all give nothing.
QCoro::Task<std::optional<QString>> CupsPrinterAccess::pickFolder(QWidget* over) {
  try {
    FileDialogs::FolderRequest request{QStringLiteral("Select folder to save PDF"),
                                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
    const auto folder = co_await m_dialogs.chooseFolder(over, std::move(request));
    if (!folder || folder->trimmed().isEmpty()) co_return std::nullopt;
    co_return folder->trimmed();
  } catch (...) {
    co_return std::nullopt;
  }
}

QCoro::Task<int> CupsPrinterAccess::openFile(QString path) {
  const QStringList arguments{path};
  const ProcessResult opened = co_await m_runner.run(QStringLiteral("xdg-open"), arguments);
  co_return opened.exitCode;
}

// The backends keep references, so the runner, and with CUPS the dialogs too, must outlive the
// returned object.
std::unique_ptr<PrinterAccess> makePlatformPrinterAccess(ProcessRunner& runner, FileDialogs& dialogs) {
#ifdef Q_OS_WIN
  Q_UNUSED(dialogs);
  return std::make_unique<WindowsPrinterAccess>(runner);
#else
  return std::make_unique<CupsPrinterAccess>(runner, dialogs);
#endif
}

// ---- scripted ------------------------------------------------------------------------

QCoro::Task<void> ScriptedPrinterAccess::printTo(QString pdfPath, QString printerName) {
  // The content is read before the delay, as the caller may remove the file later; a file that
  // cannot be opened is recorded with empty bytes. Recording comes before the failure, so failed
  // prints are remembered too.
  QFile file(pdfPath);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  prints.push_back(Print{pdfPath, printerName, bytes});
  if (printDelay.count() > 0) co_await QCoro::sleepFor(printDelay);
  if (printFailure) {
    if (*printFailure == QStringLiteral("timeout")) throw PrintTimedOut();
    throw PrintFailure(*printFailure);
  }
}

// Counted before the delay and the failure, so attempts that throw are included.
QCoro::Task<QStringList> ScriptedPrinterAccess::discoverPrinters() {
  ++discoveries;
  if (discoveryDelay.count() > 0) co_await QCoro::sleepFor(discoveryDelay);
  if (discoveryFails) throw ProcessStartError("lpstat could not be started");
  co_return sortedUnique(printers);
}

// Each call uses up one answer. With "/a" and then an empty optional queued, the calls give "/a",
// nothing, and nothing again once the queue is empty.
QCoro::Task<std::optional<QString>> ScriptedPrinterAccess::pickFolder(QWidget*) {
  std::optional<QString> answer;
  if (!folderAnswers.empty()) {
    answer = folderAnswers.front();
    folderAnswers.pop_front();
  }
  co_return answer;
}

// The path is recorded even when the opener is set to fail.
QCoro::Task<int> ScriptedPrinterAccess::openFile(QString path) {
  opened << path;
  if (openCannotStart) throw ProcessStartError("xdg-open could not be started");
  co_return openExitCode;
}
