/*
 * Builds the dialog that turns a document generator into a saved PDF or a print job for the chosen
 * paper size and printer. The constructor creates the widgets once; from then on handlers and
 * coroutines change the members and call render() to bring the widgets into line. savePdf and
 * print share m_busy, so a dialog runs one job at a time. The dialog may be closed during a
 * co_await, so the coroutines hold a QPointer to it and check that before touching members again.
 */
#include "core/widgets/print_dialog.h"

#include "core/services/api_errors.h"
#include "core/services/printing_platform.h"
#include "core/services/receipt_names.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"
#include "core/widgets/paper_size_tile.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/eliding_combo_box.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/wrap_box.h"

#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>

namespace {

const QString kSaveFallback = QStringLiteral("Could not prepare the document. Please try again.");
const QString kPrintFallback = QStringLiteral("Printing failed. Check the printer and try again.");
constexpr int kPadding = 24;

// A one-line label that cuts its text with an ellipsis rather than growing.
class ElidingLabel : public QLabel {
 public:
  explicit ElidingLabel(QWidget* parent) : QLabel(parent) {
    // Ignored makes the layout disregard the text's own width, so a long path can't widen the
    // dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextFormat(Qt::PlainText);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    // Cut in the middle so that the start of the path and its last folder both stay readable;
    // render() puts the whole path in the tooltip.
    p.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width()));
  }
};

QLabel* caption(const QString& text, QWidget* parent) {
  auto* label = ui::label(text, ui::Text::Body, ui::Tone::Normal, parent);
  QFont f = label->font();
  f.setWeight(QFont::DemiBold);
  label->setFont(f);
  return label;
}

QLabel* iconLabel(const Glyph& glyph, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Rendered at the parent's pixel ratio so the icon stays sharp on scaled screens, while the
  // fixed size below is in logical pixels.
  label->setPixmap(glyph.pixmap(size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

// A button that swaps its icon for a small spinner while busy, keeping its text in place.
BusyIndicator* spinnerIn(QPushButton* button) {
  // A child of the button but in no layout, so render() has to place it as well as show and hide
  // it.
  auto* spinner = new BusyIndicator(14, {}, 2, button);
  spinner->setObjectName(button->objectName() + QStringLiteral("Spinner"));
  spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
  spinner->hide();
  return spinner;
}

// Stands in for the real icon while busy: an icon of the same size keeps the button's text from
// shifting, which removing the icon would not.
QIcon blankIcon(int size) {
  QPixmap blank(size, size);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

// The sentence for a failed save or print. A print that timed out says so; everything
// else is worded by friendlyError, which would read "timed out" as a slow server.
QString failureText(std::exception_ptr failure, const QString& fallback) {
  // An exception_ptr can't be inspected directly, so it is rethrown to find its type. Other types
  // are swallowed here on purpose and the same pointer goes on to friendlyError.
  try {
    std::rethrow_exception(failure);
  } catch (const PrintTimedOut& timedOut) {
    return timedOut.message();
  } catch (...) {}
  return friendlyError(failure, fallback);
}

}  // namespace

// The container is only used by the constructor, before the first co_await, so this coroutine does
// not need the reference once it is suspended.
QCoro::Task<void> PrintDialog::show(QWidget* context, state::ProviderContainer& container, Options options) {
  auto* dialog = new PrintDialog(container, std::move(options));
  co_await showBarrierDialog(context, dialog, true);
}

namespace {

class DialogPresenter : public PrintPresenter {
 public:
  // Shows nothing when the context is not a widget, as there would be no window to put the dialog
  // over. `what` labels the started task.
  void present(QObject* context, state::ProviderContainer& container, PrintRequest request, QString what) override {
    auto* widget = qobject_cast<QWidget*>(context);
    if (!widget) return;
    async::start(PrintDialog::show(widget, container, std::move(request)), what);
  }
};

}  // namespace

// One presenter, made on the first call and kept until the program ends, serves all callers; it
// holds no state of its own.
PrintPresenter& PrintDialog::presenter() {
  static DialogPresenter presenter;
  return presenter;
}

// `options` is moved from in the initialiser list, so the body reads m_options instead.
// m_selectedSize is initialised from m_options, which therefore has to be declared before it in
// the class.
PrintDialog::PrintDialog(state::ProviderContainer& container, Options options, QWidget* parent)
    : QFrame(parent), m_options(std::move(options)), m_printerAccess(container.read(printerAccessProvider)),
      m_fileDialogs(container.read(fileDialogsProvider)), m_selectedSize(m_options.initialSize) {
  setObjectName(QStringLiteral("printDialog"));
  setProperty("card", true);
  setMaximumWidth(kMaxWidth);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Tiles and status text wrap, so the height depends on the width; the policy makes a parent
  // layout ask heightForWidth().
  policy.setHeightForWidth(true);
  setSizePolicy(policy);

  // The Downloads folder under the Windows profile comes first, then the one Qt reports, then the
  // temp folder, so the field starts out filled.
  const QString userProfile = qEnvironmentVariable("USERPROFILE");
  if (!userProfile.isEmpty()) {
    m_saveFolder = userProfile + QStringLiteral("\\Downloads");
  } else {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    m_saveFolder = QDir::toNativeSeparators(downloads.isEmpty() ? QDir::tempPath() : downloads);
  }

  auto* column = ui::column(ui::kGapLarge, this);
  column->setContentsMargins(ui::margins(kPadding, ui::kGapXLarge));

  // Title row.
  auto* titleRow = ui::row(ui::kGap);
  titleRow->addWidget(iconLabel(AppIcons::material(QStringLiteral("print")), 24, AppColors::brandBlue, this));
  auto* title = ui::label(m_options.title, ui::Text::Title, ui::Tone::Normal, this);
  title->setObjectName(QStringLiteral("printDialogTitle"));
  // A long title is given what room is left in the row instead of pushing the dialog wider.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  titleRow->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("printDialogClose"));
  close->setProperty("variant", QStringLiteral("icon"));
  close->setIcon(AppIcons::material(QStringLiteral("close")).icon());
  close->setIconSize(QSize(20, 20));
  close->setToolTip(QStringLiteral("Close"));
  close->setCursor(Qt::PointingHandCursor);
  connect(close, &QToolButton::clicked, this, [this] { BarrierDialog::close(this); });
  titleRow->addWidget(close);
  column->addLayout(titleRow);

  // Paper size.
  auto* paper = ui::column(ui::kGap);
  paper->addWidget(caption(QStringLiteral("Paper Size"), this));
  auto* grid = new WrapBox(ui::kGap, this);
  grid->setObjectName(QStringLiteral("paperSizeGrid"));
  for (PrintPaperSize size : m_options.sizes) {
    auto* tile = new PaperSizeTile(size, PaperSizeTile::Shape::Compact);
    connect(tile, &PaperSizeTile::clicked, this, [this, size] {
      // Tiles stay usable while a job runs. The job has its own copy of the size, so a tap then
      // only affects the next one.
      m_selectedSize = size;
      render();
    });
    grid->addWidget(tile);
    m_tiles.push_back(tile);
  }
  paper->addWidget(grid);
  column->addLayout(paper);

  // Save location.
  auto* location = ui::column(ui::kGap);
  location->addWidget(caption(QStringLiteral("Save Location"), this));
  auto* locationRow = ui::row(ui::kGap);
  auto* folderBox = new QFrame(this);
  folderBox->setObjectName(QStringLiteral("saveFolderBox"));
  folderBox->setStyleSheet(QStringLiteral(
      "#saveFolderBox { background: palette(base); border: 1px solid palette(mid); border-radius: 10px; }"));
  auto* folderLayout = ui::row(ui::kGap, folderBox);
  folderLayout->setContentsMargins(ui::margins(ui::kGapMedium, ui::kGap));
  folderLayout->addWidget(iconLabel(AppIcons::material(QStringLiteral("folder_open")), 18,
                                    AppTheme::current().colors().mutedText, folderBox));
  m_saveFolderLabel = new ElidingLabel(folderBox);
  m_saveFolderLabel->setObjectName(QStringLiteral("saveFolderLabel"));
  folderLayout->addWidget(m_saveFolderLabel, 1);
  locationRow->addWidget(folderBox, 1);
  m_browse = ui::button(QStringLiteral("Browse"), ui::Button::Outlined, QStringLiteral("browseButton"), this);
  m_browse->setIcon(AppIcons::material(QStringLiteral("folder")).icon(AppColors::brandBlue));
  connect(m_browse, &QPushButton::clicked, this,
          [this] { async::start(browseSaveFolder(), QStringLiteral("Save folder pick")); });
  locationRow->addWidget(m_browse);
  location->addLayout(locationRow);
  column->addLayout(location);

  // Printer.
  auto* printerColumn = ui::column(ui::kGap);
  printerColumn->addWidget(caption(QStringLiteral("Printer"), this));
  // render() picks the pages by index, so the order in which they are added is fixed: 0 detecting,
  // 1 none found, 2 the printer field.
  m_printerArea = new QStackedWidget(this);
  m_printerArea->setObjectName(QStringLiteral("printerArea"));
  auto* detecting = new QWidget(m_printerArea);
  detecting->setObjectName(QStringLiteral("detectingPrinters"));
  auto* detectingRow = ui::row(ui::kGap, detecting);
  detectingRow->addWidget(new BusyIndicator(16, {}, 2, detecting));
  detectingRow->addWidget(ui::label(QStringLiteral("Detecting printers…"), ui::Text::Body, ui::Tone::Muted, detecting),
                          1);
  m_printerArea->addWidget(detecting);
  auto* none = new QWidget(m_printerArea);
  none->setObjectName(QStringLiteral("noPrintersFound"));
  auto* noneRow = ui::row(ui::kGap, none);
  noneRow->addWidget(iconLabel(AppIcons::material(QStringLiteral("warning_amber")), 20, AppColors::orange, none));
  noneRow->addWidget(ui::label(QStringLiteral("No printers found"), ui::Text::Body, ui::Tone::Normal, none), 1);
  auto* retry = ui::button(QStringLiteral("Retry"), ui::Button::Text, QStringLiteral("retryPrintersButton"), none);
  connect(retry, &QPushButton::clicked, this,
          [this] { async::start(loadPrinters(), QStringLiteral("Printer discovery")); });
  noneRow->addWidget(retry);
  m_printerArea->addWidget(none);
  m_printerField = new ElidingComboBox(m_printerArea);
  m_printerField->setObjectName(QStringLiteral("printerField"));
  // The width comes from the minimum contents length below and not from the longest printer name,
  // which could otherwise stretch the dialog.
  m_printerField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  m_printerField->setMinimumContentsLength(8);
  m_printerField->setIconSize(QSize(18, 18));
  // activated is emitted for a choice by the user and not when render() sets the index, so
  // render() can't call itself through this handler.
  connect(m_printerField, &QComboBox::activated, this, [this](int index) {
    m_selectedPrinter = m_printerField->itemText(index);
    render();
  });
  m_printerArea->addWidget(m_printerField);
  // All three pages take the field's height, so the rows below don't jump when the search ends.
  m_printerArea->setFixedHeight(m_printerField->sizeHint().height());
  printerColumn->addWidget(m_printerArea);
  column->addLayout(printerColumn);

  // Status line.
  m_statusRow = new QWidget(this);
  m_statusRow->setObjectName(QStringLiteral("printStatus"));
  auto* statusLayout = ui::row(ui::kGap, m_statusRow);
  m_statusIcon = new QLabel(m_statusRow);
  m_statusIcon->setFixedSize(16, 16);
  statusLayout->addWidget(m_statusIcon, 0, Qt::AlignTop);
  statusLayout->setAlignment(m_statusIcon, Qt::AlignTop);
  m_statusLabel = ui::label(QString(), ui::Text::Caption, ui::Tone::Normal, m_statusRow);
  m_statusLabel->setObjectName(QStringLiteral("printStatusLabel"));
  m_statusLabel->setWordWrap(true);
  m_statusLabel->setMinimumHeight(16);
  statusLayout->addWidget(m_statusLabel, 1);
  column->addWidget(m_statusRow);

  // Actions.
  auto* actions = ui::row(ui::kGap);
  actions->addStretch(1);
  m_save = ui::button(QStringLiteral("Save PDF"), ui::Button::Outlined, QStringLiteral("savePdfButton"), this);
  m_save->setIcon(AppIcons::material(QStringLiteral("save")).icon(AppColors::brandBlue));
  m_saveSpinner = spinnerIn(m_save);
  connect(m_save, &QPushButton::clicked, this, [this] { async::start(savePdf(), QStringLiteral("Save PDF")); });
  actions->addWidget(m_save);
  m_print = ui::button(QStringLiteral("Print"), ui::Button::Primary, QStringLiteral("printButton"), this);
  m_print->setIcon(AppIcons::material(QStringLiteral("print")).icon(AppColors::white));
  m_printSpinner = spinnerIn(m_print);
  connect(m_print, &QPushButton::clicked, this, [this] { async::start(print(), QStringLiteral("Print")); });
  actions->addWidget(m_print);
  column->addLayout(actions);

  // Both calls go through render(), which uses the tiles, labels, stack and buttons without null
  // checks, so they must come after all of these have been created.
  render();
  async::start(loadPrinters(), QStringLiteral("Printer discovery"));
}

// The height is worked out for the maximum width, so the hint is a matching pair and not a height
// meant for some narrower layout.
QSize PrintDialog::sizeHint() const { return {kMaxWidth, heightForWidth(kMaxWidth)}; }

int PrintDialog::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

// The suggested name is used if there is one, else the title. The paper size is part of the name,
// so one document saved in two sizes gets two file names.
QString PrintDialog::safePdfFileName() const {
  const QString base = m_options.suggestedFileName.value_or(m_options.title);
  return receiptnames::slug(base, QStringLiteral("receipt")) + QLatin1Char('_') + paperSizeName(m_selectedSize) +
         QStringLiteral(".pdf");
}

// Returns the path really written, which callers must use from then on: "bill" becomes "bill.pdf",
// "bill.txt" becomes "bill.txt.pdf", and "bill.PDF" is kept. The bytes are checked before writing,
// so output that is not a PDF throws and leaves a file already at that path as it was.
QString PrintDialog::writeVerifiedPdf(QString path, const QByteArray& bytes) {
  if (!path.toLower().endsWith(QStringLiteral(".pdf"))) path += QStringLiteral(".pdf");
  if (bytes.size() < 4 || !bytes.startsWith("%PDF")) throw FormatError("Receipt generator did not return PDF data.");
  privatefiles::writeFile(path, bytes);
  return path;
}

// A blank m_saveFolder falls back to Downloads and then to Documents.
QString PrintDialog::defaultSaveFolder() const {
  if (!m_saveFolder.trimmed().isEmpty()) return m_saveFolder;
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : downloads;
}

// Only stores the status; render() must follow for it to show. An empty `text` hides the whole
// status row.
void PrintDialog::setStatus(std::optional<QString> text, bool isError) {
  m_status = std::move(text);
  m_statusIsError = isError;
}

// Sets the widgets from the members alone, so it can be called after any change and as often as
// needed. Code that changes a member shown here has to call it, or the dialog keeps showing the
// old state.
void PrintDialog::render() {
  for (PaperSizeTile* tile : m_tiles) tile->setSelected(tile->size() == m_selectedSize);
  m_saveFolderLabel->setText(m_saveFolder);
  m_saveFolderLabel->setToolTip(m_saveFolder);
  m_browse->setEnabled(!m_busy);

  if (m_loadingPrinters) {
    m_printerArea->setCurrentIndex(0);
  } else if (m_printers.isEmpty()) {
    m_printerArea->setCurrentIndex(1);
  } else {
    m_printerArea->setCurrentIndex(2);
    // Refilling the list and setting the index would otherwise emit the combo box's change signals
    // as though something had been chosen.
    const QSignalBlocker quiet(m_printerField);
    QStringList shown;
    for (int i = 0; i < m_printerField->count(); ++i) shown << m_printerField->itemText(i);
    // Refilled only when the names differ, so a render for another reason, such as a tile tap,
    // leaves the items alone.
    if (shown != m_printers) {
      m_printerField->clear();
      const QIcon icon = AppIcons::material(QStringLiteral("print")).icon();
      for (const QString& name : m_printers) m_printerField->addItem(icon, name);
    }
    // indexOf gives -1 for a name that is not in the list, which clears the field just as having
    // no selection does.
    m_printerField->setCurrentIndex(m_selectedPrinter ? m_printers.indexOf(*m_selectedPrinter) : -1);
  }
  m_printerField->setEnabled(!m_busy);

  m_statusRow->setVisible(m_status.has_value());
  if (m_status) {
    const QColor color = m_statusIsError ? AppTheme::current().colors().error : AppColors::successText;
    m_statusIcon->setPixmap(
        AppIcons::material(m_statusIsError ? QStringLiteral("error_outline") : QStringLiteral("check_circle"))
            .pixmap(16, color, devicePixelRatioF()));
    m_statusLabel->setText(*m_status);
    m_statusLabel->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
  }

  m_save->setEnabled(!m_busy);
  // Printing also needs a printer, so this button stays disabled until a search has found one;
  // saving works without.
  m_print->setEnabled(!m_busy && m_selectedPrinter.has_value());
  for (auto [button, spinner, glyph, color] :
       {std::tuple{m_save, m_saveSpinner, QStringLiteral("save"), AppColors::brandBlue},
        std::tuple{m_print, m_printSpinner, QStringLiteral("print"), AppColors::white}}) {
    // m_busy doesn't say which job is running, so both buttons show their spinner whichever was
    // pressed.
    button->setIcon(m_busy ? blankIcon(16) : AppIcons::material(glyph).icon(color));
    spinner->setVisible(m_busy);
    // Centred on the hinted height because the first render comes before any layout has sized the
    // button. With a 40 px hint and a 14 px spinner, y is 13.
    spinner->move(14, (button->sizeHint().height() - spinner->height()) / 2);
  }
  // The status row may have appeared, gone or wrapped differently, so the parent layout is told to
  // ask for the size again.
  updateGeometry();
}

// Runs when the dialog is built and again from Retry. If the search throws, `found` stays empty
// and the earlier list is kept; on the first run that list is empty, so the page with Retry shows.
QCoro::Task<void> PrintDialog::loadPrinters() {
  m_loadingPrinters = true;
  render();
  QPointer<PrintDialog> self(this);
  PrinterAccess* printers = m_printerAccess;
  std::optional<QStringList> found;
  try {
    found = co_await printers->discoverPrinters();
  } catch (...) {
    devlog::write(QStringLiteral("Printer discovery failed: ") + async::describeCurrent());
  }
  // The dialog may have been closed during the search, so no member may be read or written before
  // this check.
  if (!self) co_return;
  if (found) {
    m_printers = *found;
    // The first printer found is preselected, replacing any earlier choice, so Print is ready
    // without opening the list.
    m_selectedPrinter = m_printers.isEmpty() ? std::nullopt : std::optional(m_printers.front());
  }
  // Reached after a failure too; otherwise the dialog would stay on the detecting page, where
  // there is no Retry.
  m_loadingPrinters = false;
  render();
}

QCoro::Task<void> PrintDialog::browseSaveFolder() {
  QPointer<PrintDialog> self(this);
  PrinterAccess* printers = m_printerAccess;
  const std::optional<QString> folder = co_await printers->pickFolder(window());
  // No folder means the pick was cancelled, and the present one stays. A chosen folder is where
  // the save dialog opens next, through saveRequest().
  if (!self || !folder) co_return;
  m_saveFolder = *folder;
  render();
}

// Works from its arguments alone, because savePdf and print may get here after the dialog has
// closed. They are taken by value so that the coroutine owns them across the co_await. An empty
// result means the user cancelled; a failure throws.
QCoro::Task<std::optional<QString>> PrintDialog::savePdfBytesWithPicker(FileDialogs* dialogs, QPointer<QWidget> over,
                                                                        FileDialogs::SaveRequest request,
                                                                        QByteArray bytes) {
  // The dialog names its folder (Downloads, at first); a folder that is not there yet
  // is made, or the file dialog would open wherever the application was started from.
  const QString folder = QDir::fromNativeSeparators(request.startFolder);
  // Relative paths are left alone. A folder that can't be made is only logged, and the file dialog
  // still opens.
  if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && !QDir(folder).exists() && !QDir().mkpath(folder))
    devlog::write(QStringLiteral("Could not make the save folder ") + request.startFolder);
  const std::optional<QString> chosen = co_await dialogs->saveFile(over, std::move(request));
  if (!chosen) co_return std::nullopt;
  co_return writeVerifiedPdf(*chosen, bytes);
}

// Reads the selected size and folder as they are now, so callers take it before their first
// co_await.
FileDialogs::SaveRequest PrintDialog::saveRequest() const {
  return {QStringLiteral("Save PDF"), QStringLiteral("pdf"), safePdfFileName(), defaultSaveFolder()};
}

QCoro::Task<void> PrintDialog::savePdf() {
  // The flag is set before the first suspension, so a second click finds it and returns even if it
  // arrives before the button is disabled.
  if (m_busy) co_return;
  m_busy = true;
  setStatus(std::nullopt, false);
  render();
  // What the work needs is copied first: it runs on when the dialog is closed meanwhile,
  // and only showing its outcome needs the dialog.
  QPointer<PrintDialog> self(this);
  PrinterAccess* printers = m_printerAccess;
  FileDialogs* dialogs = m_fileDialogs;
  QPointer<QWidget> over(window());
  // The copy keeps the generator and what it captured alive while its task runs, even if the
  // dialog and m_options are gone by then.
  const Generator generate = m_options.generate;
  const PrintPaperSize size = m_selectedSize;
  const FileDialogs::SaveRequest request = saveRequest();
  std::optional<QString> outcome;
  bool failed = false;
  try {
    const QByteArray bytes = co_await generate(size);
    const std::optional<QString> saved = co_await savePdfBytesWithPicker(dialogs, over, request, bytes);
    // Cancelling is an outcome and not a failure: `failed` stays false, so the status has the
    // check icon and not the error one.
    if (!saved) {
      outcome = QStringLiteral("Save cancelled");
    } else {
      co_await printers->openFile(*saved);
      outcome = QStringLiteral("Saved: ") + QDir::toNativeSeparators(*saved);
    }
  } catch (...) {
    // Both this and current_exception() below need the exception still being handled, so the text
    // is made inside the catch block.
    devlog::write(QStringLiteral("Save PDF failed: ") + async::describeCurrent());
    outcome = failureText(std::current_exception(), kSaveFallback);
    failed = true;
  }
  if (!self) co_return;
  // Success, cancel and failure all come through here, so the buttons are enabled again in each
  // case.
  m_busy = false;
  setStatus(outcome, failed);
  render();
}

// Follows the same pattern as savePdf, but the printer decides the route. One that isPdfOrXps
// accepts goes through the save picker and the result is opened; for any other, the PDF is written
// to the temp folder and handed to printTo.
QCoro::Task<void> PrintDialog::print() {
  if (m_busy || !m_selectedPrinter) co_return;
  m_busy = true;
  setStatus(std::nullopt, false);
  render();
  QPointer<PrintDialog> self(this);
  PrinterAccess* printers = m_printerAccess;
  FileDialogs* dialogs = m_fileDialogs;
  QPointer<QWidget> over(window());
  const Generator generate = m_options.generate;
  const PrintPaperSize size = m_selectedSize;
  const QString printer = *m_selectedPrinter;
  // Taken before generating, as the tiles stay usable: a size tapped meanwhile would otherwise
  // give the file a name that doesn't match its contents.
  const QString fileName = safePdfFileName();
  const FileDialogs::SaveRequest request = saveRequest();
  std::optional<QString> outcome;
  bool failed = false;
  try {
    const QByteArray bytes = co_await generate(size);
    if (PrinterAccess::isPdfOrXps(printer)) {
      const std::optional<QString> saved = co_await savePdfBytesWithPicker(dialogs, over, request, bytes);
      if (!saved) {
        outcome = QStringLiteral("PDF save cancelled");
      } else {
        co_await printers->openFile(*saved);
        outcome = QStringLiteral("Saved PDF: ") + QDir::toNativeSeparators(*saved);
      }
    } else {
      // Checked and written before the printer is involved, so data that is not a PDF ends in the
      // catch block and nothing is sent.
      const QString path = writeVerifiedPdf(QDir(privatefiles::tempFolder()).filePath(fileName), bytes);
      co_await printers->printTo(path, printer);
      // Set only once printTo has finished without throwing; a timeout goes to the catch block,
      // where failureText uses the message of PrintTimedOut.
      outcome = QStringLiteral("Sent to \"%1\"").arg(printer);
    }
  } catch (...) {
    devlog::write(QStringLiteral("Print failed: ") + async::describeCurrent());
    outcome = failureText(std::current_exception(), kPrintFallback);
    failed = true;
  }
  // With the dialog closed the job has still run to its end and any failure is logged; only the
  // status is dropped.
  if (!self) co_return;
  m_busy = false;
  setStatus(outcome, failed);
  render();
}
