/*
 * Lays out the whole page once, in the constructor, as a stack of three views (busy, failed,
 * done), then starts generate() without waiting for it. From there the state fields drive the
 * display: generate() records either an error text or a saved path, clears m_generating and calls
 * render(), which alone picks the view and fills its labels. The coroutines can outlive the
 * widget, so they copy the members they need before suspending, and generate() checks a QPointer
 * before it touches the page again. The print action is separate from this flow: it runs the
 * generator anew and changes none of the state.
 */
#include "features/reports/presentation/screens/report_preview_screen.h"

#include "core/services/print_paper_size.h"
#include "core/services/printing_platform.h"
#include "core/services/receipt_names.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "core/utils/private_files.h"
#include "core/widgets/print_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/ui.h"

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The pixmap is drawn once, at the parent's pixel ratio at this moment, so `parent` must not be
// null.
QLabel* iconLabel(const Glyph& glyph, int size, const QColor& color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setPixmap(glyph.pixmap(size, color, parent->devicePixelRatioF()));
  label->setFixedSize(size, size);
  return label;
}

// A page of the body: its widgets centred in the page.
QVBoxLayout* centredColumn(QWidget* page) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(ui::margins(ui::kGapSection));
  column->setSpacing(0);
  // Only the upper half of the centring: the caller adds a matching stretch after its last widget,
  // or the content sinks to the bottom of the page.
  column->addStretch(1);
  return column;
}

}  // namespace

ReportPreviewScreen::ReportPreviewScreen(state::ProviderContainer& container, Generator generator, QString fileName,
                                         QString title, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_printerAccess(container.read(printerAccessProvider)),
      m_generator(std::move(generator)),
      m_fileName(std::move(fileName)),
      m_title(std::move(title)) {
  setObjectName(QStringLiteral("reportPreviewScreen"));
  // A QWidget subclass does not paint a style sheet background unless this attribute is set.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* bar = new PageAppBar(m_title, this);
  auto* printAction = new QToolButton(bar);
  printAction->setObjectName(QStringLiteral("reportPrintButton"));
  printAction->setProperty("variant", QStringLiteral("icon"));
  printAction->setIcon(AppIcons::material(QStringLiteral("print")).icon());
  printAction->setIconSize(QSize(22, 22));
  printAction->setToolTip(QStringLiteral("Print"));
  printAction->setCursor(Qt::PointingHandCursor);
  connect(printAction, &QToolButton::clicked, this, [this] {
    // Copied so that the dialog's callback holds its own generator and never reaches through
    // `this`, whatever happens to the page while the dialog works.
    const Generator again = m_generator;
    PrintDialog::Options options{
        .sizes = {PrintPaperSize::a4, PrintPaperSize::letter},
        // The report is always laid out on A4; the chosen size only names the file.
        .generate = [again](PrintPaperSize) { return again(); },
        .initialSize = PrintPaperSize::a4,
        .title = QStringLiteral("Print ") + m_title,
        .suggestedFileName = m_fileName,
    };
    async::start(PrintDialog::show(this, m_container, std::move(options)), QStringLiteral("Report print dialog"));
  });
  bar->addAction(printAction);
  outer->addWidget(bar);

  // render() selects the views by index, so the order in which they are added below is fixed: 0
  // generating, 1 failed, 2 done.
  m_body = new QStackedWidget(this);
  m_body->setObjectName(QStringLiteral("reportPreviewBody"));
  outer->addWidget(m_body, 1);

  auto* generatingPage = new QWidget(m_body);
  generatingPage->setObjectName(QStringLiteral("reportGenerating"));
  auto* generatingColumn = centredColumn(generatingPage);
  generatingColumn->addWidget(new BusyIndicator(36, {}, 3, generatingPage), 0, Qt::AlignHCenter);
  generatingColumn->addSpacing(ui::kGapLarge);
  auto* generatingText = ui::label(QStringLiteral("Generating report…"), ui::Text::Body, ui::Tone::Muted, generatingPage);
  generatingText->setAlignment(Qt::AlignCenter);
  generatingColumn->addWidget(generatingText);
  generatingColumn->addStretch(1);
  m_body->addWidget(generatingPage);

  auto* errorPage = new QWidget(m_body);
  errorPage->setObjectName(QStringLiteral("reportFailed"));
  auto* errorColumn = centredColumn(errorPage);
  errorColumn->addWidget(iconLabel(AppIcons::material(QStringLiteral("error_outline")), 48,
                                   AppTheme::current().colors().error, errorPage),
                         0, Qt::AlignHCenter);
  errorColumn->addSpacing(ui::kGapLarge);
  // Starts empty; render() fills it when a failure is shown.
  m_errorLabel = ui::label(QString(), ui::Text::Body, ui::Tone::Error, errorPage);
  m_errorLabel->setObjectName(QStringLiteral("reportErrorLabel"));
  m_errorLabel->setAlignment(Qt::AlignCenter);
  m_errorLabel->setWordWrap(true);
  errorColumn->addWidget(m_errorLabel);
  errorColumn->addStretch(1);
  m_body->addWidget(errorPage);

  auto* donePage = new QWidget(m_body);
  donePage->setObjectName(QStringLiteral("reportDone"));
  auto* doneColumn = centredColumn(donePage);
  doneColumn->addWidget(iconLabel(AppIcons::material(QStringLiteral("picture_as_pdf")), 64, AppColors::brandBlue, donePage),
                        0, Qt::AlignHCenter);
  doneColumn->addSpacing(ui::kGapLarge);
  m_statusLabel = ui::label(QString(), ui::Text::Body, ui::Tone::Normal, donePage);
  m_statusLabel->setObjectName(QStringLiteral("reportStatusLabel"));
  // Changing a copy of the label's own font keeps the family and size that its text style gave it.
  QFont semiBold = m_statusLabel->font();
  semiBold.setWeight(QFont::DemiBold);
  m_statusLabel->setFont(semiBold);
  m_statusLabel->setAlignment(Qt::AlignCenter);
  m_statusLabel->setWordWrap(true);
  doneColumn->addWidget(m_statusLabel);
  doneColumn->addSpacing(ui::kGapSmall);
  m_pathLabel = ui::label(QString(), ui::Text::Caption, ui::Tone::Muted, donePage);
  m_pathLabel->setObjectName(QStringLiteral("reportPathLabel"));
  m_pathLabel->setAlignment(Qt::AlignCenter);
  m_pathLabel->setWordWrap(true);
  // Lets the user select the path with the mouse and copy it.
  m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  doneColumn->addWidget(m_pathLabel);
  doneColumn->addSpacing(ui::kGapSection);
  auto* openAgainButton =
      ui::button(QStringLiteral("Open PDF Again"), ui::Button::Primary, QStringLiteral("openPdfAgainButton"), donePage);
  openAgainButton->setIcon(AppIcons::material(QStringLiteral("open_in_new")).icon(AppColors::white));
  connect(openAgainButton, &QPushButton::clicked, this,
          [this] { async::start(openAgain(), QStringLiteral("Open report again")); });
  doneColumn->addWidget(openAgainButton, 0, Qt::AlignHCenter);
  doneColumn->addStretch(1);
  m_body->addWidget(donePage);

  // Must come after all three views and their labels exist. A QCoro task runs at once up to its
  // first suspension, so a generator that finishes without suspending could bring generate() to
  // its own render() call while still inside this constructor.
  render();
  async::start(generate(), QStringLiteral("Report generation"));
}

QCoro::Task<void> ReportPreviewScreen::open(QWidget* context, state::ProviderContainer& container, Generator generator,
                                            QString fileName, QString title) {
  // Without a context or a navigator nothing is shown and the generator is never run, since the
  // page that starts it is not created.
  AppNavigator* nav = context ? AppNavigator::of(context) : nullptr;
  if (!nav) co_return;
  co_await nav->push(new ReportPreviewScreen(container, std::move(generator), std::move(fileName), std::move(title)),
                     slideRoute());
}

QString ReportPreviewScreen::safePdfName(const QString& name) {
  return receiptnames::slug(name, QStringLiteral("varnok_report"));
}

QString ReportPreviewScreen::reportFolder() {
  // Qt gives an empty string when it cannot determine the location. This function only composes
  // the path; generate() creates the folder.
  QString base = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  if (base.isEmpty()) base = QDir::tempPath();
  return QDir(base).filePath(kReportFolderName);
}

QCoro::Task<void> ReportPreviewScreen::generate() {
  // Everything needed across the suspensions is taken here, while the page surely exists. The
  // generator is copied too because a lambda coroutine reads its captures from the closure object,
  // which must therefore live until its task ends.
  QPointer<ReportPreviewScreen> self(this);
  const Generator generator = m_generator;
  PrinterAccess* printers = m_printerAccess;
  const QString name = safePdfName(m_fileName);
  try {
    const QByteArray bytes = co_await generator();
    // The page is not checked at this point, so closing it during generation does not by itself
    // stop the file from being saved and opened.
    const QString folder = reportFolder();
    // mkpath also succeeds when the folder already exists; a real failure goes to the catch block
    // below like any other.
    if (!QDir().mkpath(folder)) throw std::runtime_error(("Could not create the folder " + folder).toStdString());
    // The name carries no date or counter, so generating a report again under the same name leads
    // to the same path.
    const QString path = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    privatefiles::writeFile(path, bytes);
    const int exitCode = co_await printers->openFile(path);
    if (!self) co_return;
    m_savedPath = QDir::toNativeSeparators(path);
    // A non-zero exit code is not treated as a failure: the file is saved, and only the wording of
    // the status changes.
    m_opened = exitCode == 0;
    m_generating = false;
    render();
  } catch (...) {
    // Logged before the page is checked, so a failure is recorded even when nobody is left to see
    // it.
    devlog::write(QStringLiteral("Report generation failed: ") + async::describeCurrent());
    const QString text = friendlyError(std::current_exception(), QStringLiteral("Could not load the report. Please try again."));
    if (!self) co_return;
    m_errorText = text;
    m_generating = false;
    render();
  }
}

QCoro::Task<void> ReportPreviewScreen::openAgain() {
  // The path is set only once generate() has succeeded.
  if (!m_savedPath) co_return;
  // Nothing after the wait uses the page, so copies are enough here and no QPointer is needed.
  PrinterAccess* printers = m_printerAccess;
  const QString path = *m_savedPath;
  try {
    co_await printers->openFile(path);
  } catch (...) {
    // Opening again reports nothing: the path stays on the page to open by hand.
  }
}

void ReportPreviewScreen::render() {
  // The order matters: m_generating wins over the outcome fields, and an error wins over the done
  // view.
  if (m_generating) {
    m_body->setCurrentIndex(0);
  } else if (m_errorText) {
    m_errorLabel->setText(QStringLiteral("Failed to generate PDF: ") + *m_errorText);
    m_body->setCurrentIndex(1);
  } else {
    // For the title "Sales Report", exit code 0 gives "Sales Report generated and opened." and
    // exit code 1 gives "Sales Report generated successfully."
    m_statusLabel->setText(m_title + (m_opened ? QStringLiteral(" generated and opened.")
                                               : QStringLiteral(" generated successfully.")));
    m_pathLabel->setText(m_savedPath.value_or(QString()));
    m_body->setCurrentIndex(2);
  }
}
