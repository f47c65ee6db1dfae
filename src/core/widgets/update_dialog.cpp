#include "core/widgets/update_dialog.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/friendly_error.h"
#include "core/utils/motion.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/flexible_scroll_area.h"
#include "shared/widgets/ui.h"

#include <QFile>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr char32_t kUpdateIcon = LineIcon::RefreshCircle;
constexpr char32_t kDownloadIcon = LineIcon::DocumentDownload;
constexpr char32_t kOpenIcon = LineIcon::ExportSquare;
constexpr int kPadding = 24;

QLabel* weighted(QLabel* label, QFont::Weight weight) {
  QFont f = label->font();
  f.setWeight(weight);
  label->setFont(f);
  return label;
}

QLabel* wrapping(QLabel* label) {
  label->setWordWrap(true);
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  return label;
}

// The content's scroll area, as tall as its content at a given width (so the dialog sizes
// to it) and squeezed, scrolling, when the window is shorter.
class ContentScroll : public FlexibleScrollArea {
 public:
  using FlexibleScrollArea::FlexibleScrollArea;
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override { return widget()->layout()->totalHeightForWidth(width); }
};

// The release notes: one list of the manifest's lines, each "• " and its text wrapping
// beside the bullet. A manifest may hold thousands of notes: the list measures them in
// batches as it lays them out, and asks the dialog for room for its first few only,
// scrolling through the rest, so their number never holds up the window.
class NotesList : public QListView {
 public:
  static constexpr int kShownLines = 12;

  NotesList(const QStringList& notes, QWidget* parent) : QListView(parent), m_model(new QStringListModel(notes, this)) {
    setObjectName(QStringLiteral("updateNotesList"));
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    setUniformItemSizes(false);
    setWordWrap(true);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }

  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // As tall as its first notes at this width, up to kShownLines lines of text; the
  // notes past them are measured only by the list's own batched layout.
  [[nodiscard]] int heightForWidth(int width) const override {
    const int cap = fontMetrics().lineSpacing() * kShownLines;
    const int textWidth = textWidthFor(width);
    int height = 0;
    for (int row = 0; row < m_model->rowCount() && height < cap; ++row)
      height += noteHeight(m_model->index(row).data().toString(), textWidth);
    return std::min(height, cap) + 2 * frameWidth();
  }
  [[nodiscard]] QSize sizeHint() const override {
    return {UpdateDialog::kContentWidth, heightForWidth(UpdateDialog::kContentWidth)};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 private:
  class Delegate : public QStyledItemDelegate {
   public:
    explicit Delegate(NotesList* list) : QStyledItemDelegate(list), m_list(list) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
      const int textWidth = m_list->textWidthFor(m_list->width());
      return {m_list->viewport()->width(), m_list->noteHeight(index.data().toString(), textWidth)};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
      p->save();
      p->setFont(m_list->font());
      p->setPen(option.palette.color(QPalette::Text));
      const QRect row = option.rect.adjusted(0, 0, 0, -ui::kGapSmall);
      p->drawText(row, Qt::AlignLeft | Qt::AlignTop, kBullet);
      // The width the row was measured at, clear of the scroll bar.
      QRect text = row.adjusted(m_list->bulletWidth() + ui::kGapSmall, 0, 0, 0);
      text.setWidth(std::min(text.width(), m_list->textWidthFor(m_list->width())));
      p->drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data().toString());
      p->restore();
    }

   private:
    NotesList* m_list;
  };

  inline static const QString kBullet = QStringLiteral("•");

  [[nodiscard]] int bulletWidth() const { return fontMetrics().horizontalAdvance(kBullet); }
  // The room beside the bullet in a list `width` wide, a scroll bar's width kept free.
  [[nodiscard]] int textWidthFor(int width) const {
    const int bar = verticalScrollBar()->sizeHint().width();
    return std::max(1, width - 2 * frameWidth() - bar - bulletWidth() - ui::kGapSmall);
  }
  [[nodiscard]] int noteHeight(const QString& note, int textWidth) const {
    const QRect wrapped = fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 20),
                                                     Qt::AlignLeft | Qt::TextWordWrap, note);
    return std::max(wrapped.height(), fontMetrics().height()) + ui::kGapSmall;
  }

  QStringListModel* m_model;  // Owned (child).
};

}  // namespace

// A thin bar: filled to the progress, or, while the progress is exactly 0, a segment that
// slides along it (standing still while motion is reduced).
class UpdateDialog::LinearProgress : public QWidget {
 public:
  explicit LinearProgress(QWidget* parent) : QWidget(parent), m_slide(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("downloadProgressBar"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(1400);
    m_slide->setLoopCount(-1);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_phase = v.toReal();
      update();
    });
  }

  [[nodiscard]] bool indeterminate() const { return m_value <= 0.0; }
  [[nodiscard]] double value() const { return m_value; }

  void setValue(double value) {
    m_value = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    follow();
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor primary = AppTheme::current().colors().primary;
    const QRectF bar = rect();
    const qreal radius = bar.height() / 2;
    p.setBrush(AppColors::withAlpha(primary, 0.18));
    p.drawRoundedRect(bar, radius, radius);
    p.setBrush(primary);
    if (indeterminate()) {
      const qreal length = bar.width() * 0.3;
      const qreal start = Motion::enabled() ? (bar.width() + length) * m_phase - length : bar.width() * 0.1;
      p.setClipRect(bar);
      p.drawRoundedRect(QRectF(start, 0, length, bar.height()), radius, radius);
    } else {
      p.drawRoundedRect(QRectF(0, 0, bar.width() * m_value, bar.height()), radius, radius);
    }
  }
  void showEvent(QShowEvent*) override { follow(); }
  void hideEvent(QHideEvent*) override { m_slide->stop(); }

 private:
  // The slide runs only while it can be seen.
  void follow() {
    const bool run = indeterminate() && isVisible();
    if (run && m_slide->state() != QAbstractAnimation::Running) {
      Motion::run(m_slide);
    } else if (!run) {
      m_slide->stop();
    }
  }

  QVariantAnimation* m_slide;  // Owned (child).
  double m_value = 0.0;
  qreal m_phase = 0.0;
};

QCoro::Task<void> UpdateDialog::show(QWidget* context, state::ProviderContainer& container, qint64 installedBuild,
                                     QString installedVersionLabel, UpdateInfo update) {
  auto* dialog = new UpdateDialog(container.read(updateServiceProvider), installedBuild,
                                  std::move(installedVersionLabel), std::move(update));
  co_await showBarrierDialog(context, dialog, !dialog->required());
}

QString UpdateDialog::percentText(double progress) {
  const double percent = std::isfinite(progress) ? std::clamp(progress * 100.0, 0.0, 100.0) : 0.0;
  return QString::number(std::lround(percent)) + u'%';
}

UpdateDialog::UpdateDialog(UpdateService* service, qint64 installedBuild, QString installedVersionLabel,
                           UpdateInfo update, QWidget* parent)
    : QFrame(parent), m_service(service), m_installedBuild(installedBuild),
      m_installedVersionLabel(std::move(installedVersionLabel)), m_update(std::move(update)) {
  setObjectName(QStringLiteral("updateDialog"));
  setProperty("card", true);
  setMaximumWidth(kContentWidth + 2 * kPadding);

  auto* column = ui::column(ui::kGapLarge, this);
  column->setContentsMargins(ui::margins(kPadding, ui::kGapXLarge));

  // Title: the manifest's words, as plain text.
  auto* titleRow = ui::row(ui::kGap);
  auto* icon = new QLabel(this);
  icon->setPixmap(AppIcons::line(kUpdateIcon).pixmap(24, AppColors::brandBlue, devicePixelRatioF()));
  icon->setFixedSize(24, 24);
  titleRow->addWidget(icon, 0, Qt::AlignTop);
  auto* title = wrapping(ui::label(m_update.title(), ui::Text::Title, ui::Tone::Normal, this));
  title->setObjectName(QStringLiteral("updateTitle"));
  titleRow->addWidget(title, 1);
  column->addLayout(titleRow);

  // Content: one column aligned to the start, scrolling when the notes are long.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("updateContent"));
  auto* content = ui::column(ui::kGap, body);
  auto* current = wrapping(
      ui::label(QStringLiteral("Current: ") + m_installedVersionLabel, ui::Text::Body, ui::Tone::Normal, body));
  current->setObjectName(QStringLiteral("currentVersionLabel"));
  content->addWidget(current);
  auto* latest = wrapping(weighted(
      ui::label(QStringLiteral("Latest: v") + m_update.latestVersion() + u'+' + QString::number(m_update.latestBuild()),
                ui::Text::Body, ui::Tone::Normal, body),
      QFont::Bold));
  latest->setObjectName(QStringLiteral("latestVersionLabel"));
  content->addWidget(latest);
  if (required()) {
    auto* mustUpdate = wrapping(weighted(ui::label(QStringLiteral("This update is required to continue using Varnok."),
                                                   ui::Text::Body, ui::Tone::Error, body),
                                         QFont::DemiBold));
    mustUpdate->setObjectName(QStringLiteral("requiredLabel"));
    content->addWidget(mustUpdate);
  }
  m_hint = wrapping(ui::label(QString(), ui::Text::Caption, ui::Tone::Muted, body));
  m_hint->setObjectName(QStringLiteral("installerHintLabel"));
  content->addWidget(m_hint);
  addNotes(content);

  m_progressRow = new QWidget(body);
  m_progressRow->setObjectName(QStringLiteral("downloadProgressRow"));
  auto* progressLayout = ui::row(ui::kGap, m_progressRow);
  progressLayout->setContentsMargins(0, ui::kGapSmall, 0, 0);
  m_progressBar = new LinearProgress(m_progressRow);
  progressLayout->addWidget(m_progressBar, 1, Qt::AlignVCenter);
  m_percent = ui::label(QString(), ui::Text::Caption, ui::Tone::Normal, m_progressRow);
  m_percent->setObjectName(QStringLiteral("downloadPercentLabel"));
  m_percent->setMinimumWidth(m_percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
  m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  progressLayout->addWidget(m_percent);
  content->addWidget(m_progressRow);

  m_success =
      wrapping(weighted(ui::label(QStringLiteral("Update downloaded successfully. Open the installer to continue."),
                                  ui::Text::Body, ui::Tone::Success, body),
                        QFont::DemiBold));
  m_success->setObjectName(QStringLiteral("downloadedLabel"));
  content->addWidget(m_success);
  m_error = wrapping(ui::label(QString(), ui::Text::Body, ui::Tone::Error, body));
  m_error->setObjectName(QStringLiteral("updateErrorLabel"));
  content->addWidget(m_error);
  m_scroll = new ContentScroll(body, this);
  m_scroll->setObjectName(QStringLiteral("updateContentScroll"));
  column->addWidget(m_scroll, 1);

  // Actions.
  auto* actions = ui::row(ui::kGap);
  actions->addStretch(1);
  m_later = ui::button(QStringLiteral("Later"), ui::Button::Text, QStringLiteral("laterButton"), this);
  connect(m_later, &QPushButton::clicked, this, [this] { BarrierDialog::close(this); });
  actions->addWidget(m_later);
  m_download =
      ui::button(QStringLiteral("Download Update"), ui::Button::Primary, QStringLiteral("downloadUpdateButton"), this);
  m_download->setIcon(AppIcons::line(kDownloadIcon).icon());
  m_download->setIconSize(QSize(18, 18));
  connect(m_download, &QPushButton::clicked, this,
          [this] { async::start(downloadOrOpen(), QStringLiteral("Update download")); });
  actions->addWidget(m_download);
  // "&&" is the button's way of writing one "&".
  m_open = ui::button(QStringLiteral("Open Installer && Close App"), ui::Button::Primary,
                      QStringLiteral("openInstallerButton"), this);
  m_open->setIcon(AppIcons::line(kOpenIcon).icon());
  m_open->setIconSize(QSize(18, 18));
  connect(m_open, &QPushButton::clicked, this,
          [this] { async::start(openInstaller(), QStringLiteral("Update hand-over")); });
  actions->addWidget(m_open);
  column->addLayout(actions);

  render();
}

QSize UpdateDialog::sizeHint() const {
  const int width = kContentWidth + 2 * kPadding;
  return {width, heightForWidth(width)};
}

int UpdateDialog::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void UpdateDialog::addNotes(QVBoxLayout* content) {
  if (m_update.notes().isEmpty()) return;
  QWidget* body = content->parentWidget();
  auto* heading =
      weighted(ui::label(QStringLiteral("What’s new"), ui::Text::Body, ui::Tone::Normal, body), QFont::Bold);
  heading->setObjectName(QStringLiteral("whatsNewLabel"));
  content->addSpacing(ui::kGapSmall);
  content->addWidget(heading);
  content->addWidget(new NotesList(m_update.notes(), body));
}

void UpdateDialog::render() {
  const bool downloaded = m_downloadedFile.has_value();
  m_hint->setText(
      downloaded
          ? QStringLiteral("Opening the installer will close Varnok so Windows can replace the app files cleanly.")
          : QStringLiteral("After download, open the installer to continue the update."));
  m_progressRow->setVisible(m_downloading);
  renderProgress();
  m_success->setVisible(downloaded);
  m_error->setVisible(m_errorText.has_value());
  m_error->setText(m_errorText.value_or(QString()));

  m_later->setVisible(!required() && !m_downloading);
  m_download->setVisible(!downloaded);
  // Disabled, it keeps its label: the bar and the percentage show that it runs.
  m_download->setEnabled(!m_downloading);
  m_open->setVisible(downloaded);
  // The lines inside the scroll area changed: the scroll area's cached height in the
  // dialog's layout is dropped, and the barrier places the dialog again at its new height.
  m_scroll->updateGeometry();
  layout()->invalidate();
  updateGeometry();
}

// Only the bar and the percentage: called for every chunk, it changes no layout.
void UpdateDialog::renderProgress() {
  m_progressBar->setValue(m_progress);
  m_percent->setText(percentText(m_progress));
}

QCoro::Task<void> UpdateDialog::downloadOrOpen() {
  if (m_downloading) co_return;
  m_errorText.reset();
  m_progress = 0.0;
  m_downloading = true;
  render();

  QPointer<UpdateDialog> self(this);
  // The callback and the task are named before the wait: GCC 12 destroys the captures of
  // a lambda built inside a co_await expression twice.
  UpdateService::Progress onProgress = [self](double fraction) {
    if (!self) return;
    self->m_progress = fraction;
    self->renderProgress();
  };
  auto download = m_service->downloadUpdate(m_update, std::move(onProgress));
  async::Outcome<DownloadedUpdate> file = co_await async::attempt(std::move(download));
  if (!self) co_return;
  if (file.ok()) {
    m_downloadedFile = std::move(file).value();
  } else {
    m_errorText = friendlyError(file.failure(), kDownloadFallback);
  }
  m_downloading = false;
  render();
}

QCoro::Task<void> UpdateDialog::openInstaller() {
  if (!m_downloadedFile || m_handingOver) co_return;
  // A second press while the first hand-over waits would start a second installer.
  m_handingOver = true;
  QPointer<UpdateDialog> self(this);
  const DownloadedUpdate file = *m_downloadedFile;
  QCoro::Task<void> handOver = m_service->openDownloadedUpdate(file);
  const async::Outcome<void> opened = co_await async::attempt(std::move(handOver));
  if (!self) co_return;
  m_handingOver = false;
  if (opened.ok()) co_return;  // the application is ending
  m_errorText = friendlyError(opened.failure(), kOpenFallback);
  // A file that failed its second check is gone: the download is offered again.
  if (!QFile::exists(file.path)) m_downloadedFile.reset();
  render();
}
