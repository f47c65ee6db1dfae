// Printer access on both platforms, driven through a recording process runner: what each
// backend hands the runner, and how it reads the answers.
#include "platform/file_dialogs.h"
#include "platform/printer_access.h"
#include "platform/process_runner.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>

// Backend tests queue answers in a RecordingProcessRunner under a program's name, build the
// Windows or the CUPS backend on it, wait for the backend's coroutine, and then compare both the
// result and the recorded calls. Answers have to be queued before the backend is called. Where a
// failure is expected as text, failureOf turns the exception into a value before waitFor sees it.
// The metatype declarations let scripts and optional strings travel through QTest's data columns.
// The last two tests use the SystemProcessRunner instead and start real programs.
Q_DECLARE_METATYPE(RecordingProcessRunner::Script)
Q_DECLARE_METATYPE(QList<RecordingProcessRunner::Script>)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace std::chrono_literals;
using Script = RecordingProcessRunner::Script;

namespace {

// Compared word for word with the command PowerShell receives. The order its Sort-Object gives is
// not relied on: the rows below feed unsorted names and still expect sorted ones.
const QString kGetPrinter = QStringLiteral("Get-Printer | Sort-Object Name | Select-Object -ExpandProperty Name");

// The failure text of a task, or nothing when it succeeded.
template <class T>
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<T> task) {
  // The task is awaited inside this coroutine so that its exception is caught here and comes out
  // as a value. Success is nullopt, which stays distinct from a failure whose text is empty.
  try {
    co_await std::move(task);
  } catch (const PlainError& e) {
    co_return e.message();
  } catch (const std::exception& e) {
    co_return QString::fromUtf8(e.what());
  }
  co_return std::nullopt;
}

// The file is flushed and closed when f goes out of scope, so it is complete once the path is
// returned. One header line is enough, since the recording runner stands in for the print program.
QString existingPdf(QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("receipt.pdf"));
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write("%PDF-1.4\n");
  return path;
}

}  // namespace

class PrinterAccessTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The "fails" column separates an empty list that means no printers from one left empty by an
  // exception. The "programs" column shows whether the fall-back was asked at all.
  void discoveryListsEachPrinterOnceInCharacterCodeOrder_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QList<Script>>("answers");  // first command, then the fall-back
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("programs");
    const QStringList both{QStringLiteral("powershell"), QStringLiteral("wmic")};
    const QStringList psOnly{QStringLiteral("powershell")};
    // Five lines go in: Zebra, HP, a blank, Microsoft, and HP again. The blank and the second HP
    // go, and the remaining three come out sorted.
    QTest::newRow("powershell lists, repeats and blank lines dropped")
        << true << QList<Script>{{0, "Zebra ZD420\r\nHP LaserJet\r\n\r\nMicrosoft Print to PDF\r\nHP LaserJet"}}
        << QStringList{"HP LaserJet", "Microsoft Print to PDF", "Zebra ZD420"} << false << psOnly;
    // "Z" is code 90 and "b" is 98, so Zebra comes first; a comparison that ignored case would put
    // brother first.
    QTest::newRow("upper case before lower case")
        << true << QList<Script>{{0, "brother\nZebra\n"}} << QStringList{"Zebra", "brother"} << false << psOnly;
    // Lines here end in two carriage returns and a line feed, after padding spaces. Names must be
    // trimmed of both, or "HP LaserJet  " would be reported as the printer's name.
    QTest::newRow("powershell fails, wmic heading dropped")
        << true << QList<Script>{{1, "", "Get-Printer : not recognized"}, {0, "Name  \r\r\nHP LaserJet  \r\r\nEPSON XP-245\r\r\n"}}
        << QStringList{"EPSON XP-245", "HP LaserJet"} << false << both;
    // Exit code 0 with nothing but blank lines still leads to wmic. The heading is dropped in
    // lower case too.
    QTest::newRow("powershell lists nothing, wmic asked")
        << true << QList<Script>{{0, "\r\n"}, {0, "name\nZebra\n"}} << QStringList{"Zebra"} << false << both;
    // The second answer does name a printer, but with exit code 5 its output is not used, and the
    // result is an empty list, not a failure.
    QTest::newRow("both fail: no printers")
        << true << QList<Script>{{1}, {5, "Name\r\nHP LaserJet"}} << QStringList{} << false << both;
    // A program that cannot start is treated differently from one that ends with an error code:
    // the first is passed on as a failure, the second leads to the fall-back.
    QTest::newRow("powershell cannot start: fails, wmic not tried")
        << true << QList<Script>{{.cannotStart = true}} << QStringList{} << true << psOnly;
    QTest::newRow("wmic cannot start: fails")
        << true << QList<Script>{{1}, {.cannotStart = true}} << QStringList{} << true << both;
    QTest::newRow("lpstat lists queues")
        << false << QList<Script>{{0, "Office_Laser\nPDF\nOffice_Laser\n"}} << QStringList{"Office_Laser", "PDF"} << false
        << QStringList{"lpstat"};
    // What lpstat writes to its error output is not passed on: exit code 1 simply gives an empty
    // list.
    QTest::newRow("lpstat without a server: no printers")
        << false << QList<Script>{{1, "", "lpstat: No destinations added."}} << QStringList{} << false
        << QStringList{"lpstat"};
    QTest::newRow("lpstat cannot start: fails")
        << false << QList<Script>{{.cannotStart = true}} << QStringList{} << true << QStringList{"lpstat"};
  }
  void discoveryListsEachPrinterOnceInCharacterCodeOrder() {
    QFETCH(bool, windows);
    QFETCH(QList<Script>, answers);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    QFETCH(QStringList, programs);
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    const QStringList order = windows ? QStringList{"powershell", "wmic"} : QStringList{"lpstat"};
    // Answer i belongs to program i of the order, so a row may give fewer answers than there are
    // programs, but not more, or the index would run past the end.
    for (int i = 0; i < answers.size(); ++i) runner.script(order[i], answers[i]);
    std::unique_ptr<PrinterAccess> access;
    if (windows) access = std::make_unique<WindowsPrinterAccess>(runner);
    else access = std::make_unique<CupsPrinterAccess>(runner, dialogs);

    QStringList names;
    // failureOf keeps only the failure, so the list is carried out through names; when discovery
    // throws, names stays empty, as the failing rows expect. The lambda has a name because its
    // coroutine uses the captures through it and it must outlive the wait.
    auto discover = [&]() -> QCoro::Task<void> { names = co_await access->discoverPrinters(); };
    const auto failure = QCoro::waitFor(failureOf(discover()));
    QCOMPARE(failure.has_value(), fails);
    QCOMPARE(names, expected);
    QCOMPARE(runner.programs(), programs);
    if (windows) {
      QCOMPARE(runner.calls()[0].arguments,
               (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-Command", kGetPrinter}));
      if (runner.calls().size() > 1) QCOMPARE(runner.calls()[1].arguments, (QStringList{"printer", "get", "name"}));
    } else {
      QCOMPARE(runner.calls()[0].arguments, QStringList{"-e"});
    }
  }

  void pdfAndXpsPrintersAreToldByTheirName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPdf");
    QTest::newRow("pdf in any case") << "My PDF Printer" << true;
    QTest::newRow("xps") << "XPS Document Writer" << true;
    // Contains "xp" without the "s", so a match on the shorter text would wrongly take this
    // printer for an XPS writer.
    QTest::newRow("xp but not xps") << "EPSON XP-245" << false;
    QTest::newRow("built-in writer") << "Microsoft Print to PDF" << true;
    QTest::newRow("none selected") << "" << false;
  }
  void pdfAndXpsPrintersAreToldByTheirName() {
    QFETCH(QString, name);
    QFETCH(bool, isPdf);
    QCOMPARE(PrinterAccess::isPdfOrXps(name), isPdf);
  }

  void windowsPrintRunsTheScriptFileWithFileAndPrinterAsItsOwnArguments() {
    QTemporaryDir dir;
    const QString pdf = existingPdf(dir);
    // Pasted into script text, this name would close a string and begin a command of its own. It
    // has to arrive as one unchanged argument.
    const QString printer = QStringLiteral("\"; Remove-Item x; \"");
    RecordingProcessRunner runner;
    QString scriptSeen;
    // The script file is read while the call is being made, so the test does not depend on the
    // file outlasting printTo. Index 4 is the path that follows -NoProfile, -ExecutionPolicy,
    // Bypass and -File. With a shorter list value(4) is empty, the open fails and scriptSeen stays
    // empty, which the comparison below catches.
    runner.onCall = [&](const RecordingProcessRunner::Call& call) {
      QFile f(call.arguments.value(4));
      if (f.open(QIODevice::ReadOnly)) scriptSeen = QString::fromUtf8(f.readAll());
    };
    WindowsPrinterAccess access(runner, {.scriptFolder = dir.path()});
    QCOMPARE(QCoro::waitFor(failureOf(access.printTo(pdf, printer))), std::nullopt);

    QCOMPARE(runner.calls().size(), size_t(1));
    const auto& call = runner.calls()[0];
    QCOMPARE(call.program, QStringLiteral("powershell"));
    const QString script = QDir::toNativeSeparators(dir.filePath(QStringLiteral("print_to.ps1")));
    // PowerShell hands whatever follows the -File path to the script as $args, so the PDF becomes
    // $args[0] and the printer $args[1]. This order must agree with the script's first two lines.
    QCOMPARE(call.arguments, (QStringList{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script,
                                          QDir::toNativeSeparators(pdf), printer}));
    // The options above set only the script folder, so this is the default time limit.
    QCOMPARE(call.timeLimit, std::optional(std::chrono::milliseconds(2min)));
    // The script is the fixed text, every line ended by a line feed; the data never enters it.
    QCOMPARE(scriptSeen, WindowsPrinterAccess::printScript());
    // Adding or removing a line of the script means changing this count as well.
    QCOMPARE(scriptSeen.count(QLatin1Char('\n')), 18);
    QVERIFY(scriptSeen.endsWith(QStringLiteral("exit 0\n")));
    QVERIFY(!scriptSeen.contains(QStringLiteral("Remove-Item")));
    QVERIFY(scriptSeen.startsWith(QStringLiteral("$file = $args[0]\n$printer = $args[1]\n")));
  }

  void aFailedPrintReportsWhatThePrintProgramSaid_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<QList<Script>>("answers");
    QTest::addColumn<QString>("expected");  // empty: the print succeeds
    // The exit code is not part of the message; the error output is, without the spaces and line
    // ends around it.
    QTest::newRow("exit 2: file missing")
        << true << QList<Script>{{2, "", "  C:\\print.ps1 : PDF file was not created: C:\\r.pdf\r\n"}}
        << "C:\\print.ps1 : PDF file was not created: C:\\r.pdf";
    QTest::newRow("exit 3: printer missing")
        << true << QList<Script>{{3, "", "Printer not found: Ghost\n"}} << "Printer not found: Ghost";
    // The second value of a script is its normal output and the third its error output. Both are
    // trimmed, then joined with the error first.
    QTest::newRow("error then output, one line feed apart")
        << true << QList<Script>{{1, " spooler busy ", " retry later "}} << "retry later\nspooler busy";
    // Both texts are empty once trimmed, so the message falls back to a sentence naming the
    // printer.
    QTest::newRow("both outputs empty") << true << QList<Script>{{7, "  ", "\r\n"}}
                                        << "Printer \"Ghost\" rejected the PDF.";
    // The exit code alone decides: text on the error output does not turn a print that ended with
    // 0 into a failure.
    QTest::newRow("exit 0") << true << QList<Script>{{0, "", "warning"}} << "";
    QTest::newRow("powershell missing")
        << true << QList<Script>{{.cannotStart = true}} << "powershell could not be started";
    // After lp fails, lpstat is asked for the queues. Ghost is not among them (only Office is), so
    // lp's own words give way to the clearer sentence.
    QTest::newRow("lp to an unknown queue")
        << false << QList<Script>{{1, "", "lp: The printer or class does not exist."}, {0, "Office\n"}}
        << "Printer not found: Ghost";
    // Here lpstat does list Ghost, so the queue exists and the reason lp gave is kept.
    QTest::newRow("lp refuses a known queue")
        << false << QList<Script>{{1, "", "lp: Destination \"Ghost\" is not accepting jobs."}, {0, "Ghost\n"}}
        << "lp: Destination \"Ghost\" is not accepting jobs.";
    QTest::newRow("lp says nothing") << false << QList<Script>{{1}, {0, "Ghost\n"}}
                                     << "Printer \"Ghost\" rejected the PDF.";
    QTest::newRow("lp accepts") << false << QList<Script>{{0, "request id is Ghost-1 (1 file(s))"}} << "";
  }
  void aFailedPrintReportsWhatThePrintProgramSaid() {
    QFETCH(bool, windows);
    QFETCH(QList<Script>, answers);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString pdf = existingPdf(dir);
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    const QStringList order = windows ? QStringList{"powershell"} : QStringList{"lp", "lpstat"};
    for (int i = 0; i < answers.size(); ++i) runner.script(order[i], answers[i]);
    std::unique_ptr<PrinterAccess> access;
    if (windows) access = std::make_unique<WindowsPrinterAccess>(runner, WindowsPrinterAccess::Options{.scriptFolder = dir.path()});
    else access = std::make_unique<CupsPrinterAccess>(runner, dialogs);

    const auto failure = QCoro::waitFor(failureOf(access->printTo(pdf, QStringLiteral("Ghost"))));
    // Success needs its own branch: every text starts with an empty one, so startsWith would
    // accept any failure.
    if (expected.isEmpty()) {
      QCOMPARE(failure, std::nullopt);
    } else {
      QVERIFY(failure.has_value());
      // Only the beginning is compared; whatever a backend adds after it is left open.
      QVERIFY2(failure->startsWith(expected), qPrintable(*failure));
    }
    if (!windows) {
      QCOMPARE(runner.calls()[0].program, QStringLiteral("lp"));
      QCOMPARE(runner.calls()[0].arguments, (QStringList{"-d", "Ghost", pdf}));
    }
  }

  void lpIsNotAskedForAFileThatWasNeverWritten() {
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    CupsPrinterAccess access(runner, dialogs);
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-receipt.pdf"));
    QCOMPARE(QCoro::waitFor(failureOf(access.printTo(missing, QStringLiteral("PDF")))),
             std::optional(QStringLiteral("PDF file was not created: ") + missing));
    // No recorded call means the file was looked for before any program was run.
    QVERIFY(runner.calls().empty());
  }

  void aPrintProgramThatNeverEndsTimesOut_data() {
    QTest::addColumn<bool>("windows");
    QTest::newRow("powershell") << true;
    QTest::newRow("lp") << false;
  }
  void aPrintProgramThatNeverEndsTimesOut() {
    QFETCH(bool, windows);
    QTemporaryDir dir;
    const QString pdf = existingPdf(dir);
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    // The answer would take ten minutes, far beyond the 50 ms limit set below, so the limit is
    // what ends the print.
    runner.script(windows ? "powershell" : "lp", {.delay = 10min});
    std::unique_ptr<PrinterAccess> access;
    if (windows)
      access = std::make_unique<WindowsPrinterAccess>(runner, WindowsPrinterAccess::Options{50ms, dir.path()});
    else
      access = std::make_unique<CupsPrinterAccess>(runner, dialogs, CupsPrinterAccess::Options{50ms});
    bool timedOut = false;
    // The exception is caught by its type here, not through failureOf, because callers can tell a
    // timeout from other failures only by PrintTimedOut; the text is checked as well.
    auto print = [&]() -> QCoro::Task<void> {
      try {
        co_await access->printTo(pdf, QStringLiteral("Thermal"));
      } catch (const PrintTimedOut& e) {
        timedOut = e.message() == QStringLiteral("Printing timed out");
      }
    };
    QCoro::waitFor(print());
    QVERIFY(timedOut);
  }

  void theFolderPickerGivesATrimmedFolderOrNothing_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<Script>("answer");  // Windows: what PowerShell prints
    QTest::addColumn<std::optional<QString>>("dialogAnswer");  // CUPS: what the chooser gives
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("windows: chosen") << true << Script{0, "  D:\\Receipts \r\n"} << std::optional<QString>{}
                                     << std::optional<QString>("D:\\Receipts");
    QTest::newRow("windows: cancelled") << true << Script{0, "\r\n"} << std::optional<QString>{}
                                        << std::optional<QString>{};
    // Unlike discovery, the picker goes by the printed text alone, so a folder is accepted even
    // with exit code 1.
    QTest::newRow("windows: exit code not read") << true << Script{1, "E:\\"} << std::optional<QString>{}
                                                 << std::optional<QString>("E:\\");
    // A missing PowerShell counts as nothing chosen here, while discovery and printing report it
    // as a failure.
    QTest::newRow("windows: powershell missing") << true << Script{.cannotStart = true} << std::optional<QString>{}
                                                 << std::optional<QString>{};
    QTest::newRow("cups: chosen") << false << Script{} << std::optional<QString>("/home/jane/Receipts")
                                  << std::optional<QString>("/home/jane/Receipts");
    QTest::newRow("cups: cancelled") << false << Script{} << std::optional<QString>{} << std::optional<QString>{};
  }
  void theFolderPickerGivesATrimmedFolderOrNothing() {
    QFETCH(bool, windows);
    QFETCH(Script, answer);
    QFETCH(std::optional<QString>, dialogAnswer);
    QFETCH(std::optional<QString>, expected);
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    // Both answers are queued whatever the platform, and the backend takes the one it needs. In
    // the CUPS rows the PowerShell answer stays unused, which the check for no calls confirms.
    runner.script("powershell", answer);
    dialogs.queueFolder(dialogAnswer);
    std::unique_ptr<PrinterAccess> access;
    if (windows) access = std::make_unique<WindowsPrinterAccess>(runner);
    else access = std::make_unique<CupsPrinterAccess>(runner, dialogs);
    QCOMPARE(QCoro::waitFor(access->pickFolder(nullptr)), expected);
    if (windows) {
      QCOMPARE(runner.calls()[0].arguments, (QStringList{"-Command", WindowsPrinterAccess::folderPickerScript()}));
      QCOMPARE(WindowsPrinterAccess::folderPickerScript().count(QLatin1Char('\n')), 5);
    } else {
      QCOMPARE(dialogs.folderRequests().size(), size_t(1));
      QCOMPARE(dialogs.folderRequests()[0].title, QStringLiteral("Select folder to save PDF"));
      QVERIFY(runner.calls().empty());
    }
  }

  // A code other than 0 is handed back as a value and not thrown, so it is for the caller to judge
  // what it means.
  void openingAFileGivesTheOpenersExitCode_data() {
    QTest::addColumn<bool>("windows");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("explorer opened") << true << 0;
    QTest::newRow("explorer ended with 1") << true << 1;
    QTest::newRow("xdg-open opened") << false << 0;
    QTest::newRow("xdg-open found no program") << false << 3;
  }
  void openingAFileGivesTheOpenersExitCode() {
    QFETCH(bool, windows);
    QFETCH(int, exitCode);
    RecordingProcessRunner runner;
    ScriptedFileDialogs dialogs;
    const QString opener = windows ? QStringLiteral("explorer.exe") : QStringLiteral("xdg-open");
    runner.script(opener, {exitCode});
    std::unique_ptr<PrinterAccess> access;
    if (windows) access = std::make_unique<WindowsPrinterAccess>(runner);
    else access = std::make_unique<CupsPrinterAccess>(runner, dialogs);
    const QString path = QStringLiteral("/tmp/Varnok Reports/main_shop_sales_report.pdf");
    QCOMPARE(QCoro::waitFor(access->openFile(path)), exitCode);
    QCOMPARE(runner.calls()[0].program, opener);
    // The space in the folder's name must not split the path into two arguments. The expected
    // value goes through toNativeSeparators too, which changes slashes on Windows and leaves them
    // alone on Linux.
    QCOMPARE(runner.calls()[0].arguments, QStringList{QDir::toNativeSeparators(path)});
  }

  // The real runner, on programs every Linux machine has.
  void theSystemRunnerGivesExitCodeOutputsAndArgumentsUntouched() {
    SystemProcessRunner runner;
    const QString hostile = QStringLiteral("\"; rm -rf x; $(touch y) '");
    // With sh -c, the word after the script becomes $0 and the next one $1, so the extra "sh" is a
    // filler that puts the hostile text in $1. printf adds no line feed, which lets the outputs be
    // compared exactly; the two streams must also be kept apart.
    const ProcessResult r = QCoro::waitFor(runner.run(
        QStringLiteral("sh"), {"-c", "printf %s \"$1\"; printf oops >&2; exit 3", "sh", hostile}));
    QCOMPARE(r.exitCode, 3);
    QCOMPARE(r.standardOutput, hostile);
    QCOMPARE(r.standardError, QStringLiteral("oops"));
  }

  void theSystemRunnerFailsForAMissingProgramAndAfterItsTimeLimit() {
    SystemProcessRunner runner;
    const auto missing = QCoro::waitFor(failureOf(runner.run(QStringLiteral("/no/such/program"), {})));
    QVERIFY(missing && missing->contains(QStringLiteral("could not be started")));
    QElapsedTimer clock;
    clock.start();
    bool timedOut = false;
    auto slow = [&]() -> QCoro::Task<void> {
      try {
        const QStringList thirtySeconds{QStringLiteral("30")};
        // The runner's own exception is ProcessTimeout, a different type from the PrintTimedOut
        // that the printer backends give their callers.
        co_await runner.run(QStringLiteral("sleep"), thirtySeconds, 100ms);
      } catch (const ProcessTimeout&) {
        timedOut = true;
      }
    };
    QCoro::waitFor(slow());
    QVERIFY(timedOut);
    // The sleep would last 30 seconds, so ending within 10 shows that the runner did not wait for
    // it. The wide gap above the 100 ms limit leaves room for a slow machine.
    QVERIFY(clock.elapsed() < 10000);
  }
};


VARNOK_TEST_MAIN(PrinterAccessTest)
#include "printer_access_test.moc"
