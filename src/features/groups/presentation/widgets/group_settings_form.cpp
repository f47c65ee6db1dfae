/*
 * Lets an admin edit a group's name, picture and three permissions and sends them in one save.
 * start fills the fields from a group, and picture changes go through setImageText, which stores
 * the text and redraws the box. save takes a snapshot of the fields, uploads a freshly picked
 * file, puts the returned address in place of its path and awaits the save action. m_pickedPath
 * has to be set before the picture text, since the preview compares the two at once and the upload
 * does so later. setSaving holds the flag that keeps a second save out.
 */
#include "features/groups/presentation/widgets/group_settings_form.h"

#include "core/services/api_service.h"
#include "core/services/network_image_loader.h"
#include "core/services/photo_upload_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/friendly_error.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/toggle_switch.h"
#include "shared/widgets/ui.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>

namespace {

constexpr int kImageBoxHeight = 140;
constexpr int kButtonIcon = 18;

GroupSettingsForm::ImagePicker& pickerSeam() {
  static GroupSettingsForm::ImagePicker picker;
  return picker;
}

GroupSettingsForm::Uploader& uploaderSeam() {
  static GroupSettingsForm::Uploader uploader;
  return uploader;
}

// The system's picker, opened without a nested event loop.
void pickWithFileDialog(QWidget* parent, std::function<void(QString)> picked) {
  // The dialog outlives this call, since open() returns at once, and deletes itself on closing.
  // With parent as the connection's context, a choice made after the parent is destroyed calls
  // nothing; a cancelled dialog emits no fileSelected, so picked is not called.
  auto* dialog = new QFileDialog(parent->window(), QStringLiteral("Choose a group image"));
  dialog->setFileMode(QFileDialog::ExistingFile);
  dialog->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::fileSelected, parent, [picked](const QString& path) { picked(path); });
  dialog->open();
}

QCoro::Task<QString> uploadWithService(ApiService* api, QString path, QString groupId) {
  co_return co_await PhotoUploadService::instance().upload(*api, std::move(path), std::move(groupId),
                                                           QStringLiteral("group"));
}

QCoro::Task<void> previewFromNetwork(QPointer<QLabel> preview, QPointer<GroupSettingsForm> form, QString address,
                                     int height) {
  const QImage loaded = co_await NetworkImageLoader::instance().load(address);
  // The wait may outlast the label, the form or the choice: when picture A arrives after the user
  // has moved on to B, the address no longer matches and A is dropped. A null image leaves the
  // broken-picture icon that showImage put up first.
  if (!preview || !form || form->imageText().trimmed() != address || loaded.isNull()) co_return;
  preview->setPixmap(QPixmap::fromImage(loaded.scaledToHeight(height, Qt::SmoothTransformation)));
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
  auto* heading = ui::label(text, ui::Text::Overline, ui::Tone::Primary, parent);
  QFont spaced = heading->font();
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  heading->setFont(spaced);
  return heading;
}

// A permission: its title in bold and what it means in small grey type, with the switch.
ToggleSwitch* toggleSetting(const QString& title, const QString& subtitle, const QString& objectName,
                            QVBoxLayout* column, QWidget* parent) {
  auto* row = ui::row(ui::kGapLarge);
  auto* text = ui::column(ui::kGapTiny);
  auto* heading = ui::label(title, ui::Text::Body, ui::Tone::Normal, parent);
  QFont bold = heading->font();
  bold.setWeight(QFont::DemiBold);
  heading->setFont(bold);
  heading->setWordWrap(true);
  auto* hint = ui::label(subtitle, ui::Text::Caption, ui::Tone::Muted, parent);
  hint->setWordWrap(true);
  text->addWidget(heading);
  text->addWidget(hint);
  row->addLayout(text, 1);
  auto* toggle = new ToggleSwitch(parent);
  toggle->setObjectName(objectName);
  toggle->setAccessibleName(title);
  row->addWidget(toggle, 0, Qt::AlignVCenter);
  column->addLayout(row);
  return toggle;
}

QIcon blankIcon() {
  QPixmap blank(kButtonIcon, kButtonIcon);
  blank.fill(Qt::transparent);
  return QIcon(blank);
}

}  // namespace

void GroupSettingsForm::setImagePicker(ImagePicker picker) { pickerSeam() = std::move(picker); }
void GroupSettingsForm::setUploader(Uploader uploader) { uploaderSeam() = std::move(uploader); }

GroupSettingsForm::GroupSettingsForm(state::ProviderContainer& container, const BusinessGroup& group, SaveAction onSave,
                                     QWidget* parent)
    : QFrame(parent), m_container(&container), m_onSave(std::move(onSave)) {
  setObjectName(QStringLiteral("groupSettingsForm"));
  setProperty("card", true);
  auto* column = ui::column(0, this);
  column->setContentsMargins(ui::margins(ui::kGapXLarge));

  column->addWidget(sectionHeading(QStringLiteral("BASIC INFO"), this));
  column->addSpacing(ui::kGapMedium);
  column->addWidget(ui::label(QStringLiteral("Group Name"), ui::Text::Caption, ui::Tone::Muted, this));
  column->addSpacing(6);
  m_name = new QLineEdit(this);
  m_name->setObjectName(QStringLiteral("groupNameField"));
  m_name->setAccessibleName(QStringLiteral("Group Name"));
  m_name->setPlaceholderText(QStringLiteral("Group Name"));
  m_name->addAction(AppIcons::line(LineIcon::Shop).icon(), QLineEdit::LeadingPosition);
  column->addWidget(m_name);
  column->addSpacing(ui::kGapLarge);

  column->addWidget(ui::label(QStringLiteral("Group Image"), ui::Text::Caption, ui::Tone::Muted, this));
  column->addSpacing(6);
  m_imageBox = new QPushButton(this);
  m_imageBox->setObjectName(QStringLiteral("groupImageBox"));
  m_imageBox->setFixedHeight(kImageBoxHeight);
  m_imageBox->setCursor(Qt::PointingHandCursor);
  m_imageBox->setAccessibleName(QStringLiteral("Group Image"));
  auto* stack = ui::column(ui::kGap, m_imageBox);
  stack->setContentsMargins(ui::margins(ui::kGapTiny, ui::kGapMedium));
  m_imagePreview = new QLabel(m_imageBox);
  m_imagePreview->setObjectName(QStringLiteral("groupImagePreview"));
  m_imagePreview->setAlignment(Qt::AlignCenter);
  // The preview and the hint lie on top of the button; letting mouse events through makes a click
  // on either one press the button.
  m_imagePreview->setAttribute(Qt::WA_TransparentForMouseEvents);
  m_imageHint =
      ui::label(QStringLiteral("Tap to add a group image (optional)"), ui::Text::Caption, ui::Tone::Muted, m_imageBox);
  m_imageHint->setObjectName(QStringLiteral("groupImageHint"));
  m_imageHint->setAlignment(Qt::AlignCenter);
  m_imageHint->setWordWrap(true);
  m_imageHint->setAttribute(Qt::WA_TransparentForMouseEvents);
  stack->addWidget(m_imagePreview, 1);
  stack->addWidget(m_imageHint);
  column->addWidget(m_imageBox);
  m_imageActions = new QWidget(this);
  auto* actions = ui::row(ui::kGap, m_imageActions);
  actions->setContentsMargins(0, ui::kGapSmall, 0, 0);
  auto* change = ui::button(QStringLiteral("Change"), ui::Button::Text, QStringLiteral("changeGroupImageButton"));
  change->setIcon(AppIcons::material(QStringLiteral("edit")).icon(AppColors::brandBlue));
  auto* remove = ui::button(QStringLiteral("Remove"), ui::Button::Text, QStringLiteral("removeGroupImageButton"));
  remove->setIcon(AppIcons::material(QStringLiteral("delete_outline")).icon(AppColors::red));
  actions->addWidget(change);
  actions->addWidget(remove);
  actions->addStretch(1);
  column->addWidget(m_imageActions);
  connect(m_imageBox, &QPushButton::clicked, this, &GroupSettingsForm::pickImage);
  connect(change, &QPushButton::clicked, this, &GroupSettingsForm::pickImage);
  // Removing empties only the text. A leftover m_pickedPath has no effect, since the preview and
  // the save both test for empty text before comparing the two.
  connect(remove, &QPushButton::clicked, this, [this] { setImageText(QString()); });
  column->addSpacing(ui::kGapSection);

  column->addWidget(sectionHeading(QStringLiteral("PERMISSIONS"), this));
  column->addSpacing(ui::kGapMedium);
  m_requireApproval = toggleSetting(QStringLiteral("Require admin approval for loans"),
                                    QStringLiteral("Members must get approval before accessing loans"),
                                    QStringLiteral("requireApprovalSwitch"), column, this);
  column->addSpacing(14);
  m_allowStatements = toggleSetting(QStringLiteral("Allow member statement access"),
                                    QStringLiteral("Members can view their own statements"),
                                    QStringLiteral("allowStatementsSwitch"), column, this);
  column->addSpacing(14);
  m_allowWithdrawals = toggleSetting(QStringLiteral("Allow direct member withdrawals"),
                                     QStringLiteral("Members can initiate withdrawals without admin"),
                                     QStringLiteral("allowWithdrawalsSwitch"), column, this);
  column->addSpacing(ui::kGapSection);

  m_save = ui::button(QStringLiteral("Save Settings"), ui::Button::Primary, QStringLiteral("saveSettingsButton"), this);
  m_save->setIconSize(QSize(kButtonIcon, kButtonIcon));
  // The spinner is a child of the button but in no layout, so placeSpinner has to position it by
  // hand.
  m_spinner = new BusyIndicator(kButtonIcon, {}, 2, m_save);
  m_spinner->setObjectName(QStringLiteral("saveSettingsSpinner"));
  m_spinner->hide();
  column->addWidget(m_save);
  connect(m_save, &QPushButton::clicked, this, [this] { async::start(save(), QStringLiteral("Group settings save")); });

  // These come last because they touch the widgets created above; setSaving(false) also gives the
  // button its first icon.
  start(group);
  setSaving(false);
}

void GroupSettingsForm::setGroup(const BusinessGroup& group) {
  if (group.id != m_groupId) start(group);
}

void GroupSettingsForm::start(const BusinessGroup& group) {
  m_groupId = group.id;
  m_name->setText(group.name);
  // Cleared before setImageText redraws: otherwise a stored value equal to the path picked for the
  // previous group would be opened as if it had been picked for this one.
  m_pickedPath.clear();
  for (auto [toggle, on] : {std::pair{m_requireApproval, group.requireAdminApprovalForLoans},
                            std::pair{m_allowStatements, group.allowMemberStatementAccess},
                            std::pair{m_allowWithdrawals, group.allowDirectMemberWithdrawals}}) {
    // Filling in stored values is not a change by the user, so the switch emits no signals for it;
    // the blocker ends with each round of the loop.
    const QSignalBlocker quiet(toggle);
    toggle->setChecked(on);
  }
  setImageText(group.image.value_or(QString()));
}

void GroupSettingsForm::pickImage() {
  // The picker may answer after the form is gone, hence the QPointer. An empty path counts as no
  // choice and keeps the current picture.
  QPointer<GroupSettingsForm> self(this);
  auto picked = [self](QString path) {
    if (!self || path.isEmpty()) return;
    // Set first, as setImageText compares the text with it at once to decide whether the file may
    // be read.
    self->m_pickedPath = path;
    self->setImageText(path);
  };
  if (pickerSeam()) {
    pickerSeam()(this, picked);
  } else {
    pickWithFileDialog(this, picked);
  }
}

void GroupSettingsForm::setImageText(const QString& text) {
  m_imageText = text;
  showImage();
}

void GroupSettingsForm::showImage() {
  const QString image = m_imageText.trimmed();
  const ThemeColors& colors = AppTheme::current().colors();
  const qreal dpr = devicePixelRatioF();
  m_imageActions->setVisible(!image.isEmpty());
  m_imagePreview->setPixmap({});
  m_imagePreview->setProperty("shows", QString());
  if (image.isEmpty()) {
    m_imagePreview->setPixmap(
        AppIcons::material(QStringLiteral("add_photo_alternate")).pixmap(40, colors.primary, dpr));
    m_imagePreview->setProperty("shows", QStringLiteral("hint"));
    m_imageHint->show();
    return;
  }
  m_imageHint->hide();
  // The broken icon goes up first and is replaced only by a picture that loaded, so the early
  // returns below and a failed download leave it showing.
  const QPixmap broken = AppIcons::material(QStringLiteral("broken_image")).pixmap(40, colors.mutedText, dpr);
  // The box is 140 px high, so pictures are scaled to a height of 132 and the width follows: 800
  // by 400 becomes 264 by 132.
  const int height = kImageBoxHeight - 8;
  m_imagePreview->setPixmap(broken);
  m_imagePreview->setProperty("shows", QStringLiteral("broken"));
  if (image.startsWith(QLatin1String("http"))) {
    if (!NetworkImageLoader::isLoadable(image)) return;
    m_imagePreview->setProperty("shows", QStringLiteral("network"));
    async::start(previewFromNetwork(m_imagePreview, this, image, height), QStringLiteral("Group image preview"));
    return;
  }
  // Only the file picked here is opened; any other local path stays unread.
  if (image != m_pickedPath) return;
  QImageReader reader(image);
  // Applies the orientation stored in the file, so a photo taken with the camera turned is shown
  // upright.
  reader.setAutoTransform(true);
  const QImage loaded = reader.read();
  if (loaded.isNull()) return;
  m_imagePreview->setPixmap(QPixmap::fromImage(loaded.scaledToHeight(height, Qt::SmoothTransformation)));
  m_imagePreview->setProperty("shows", QStringLiteral("file"));
}

QCoro::Task<void> GroupSettingsForm::save() {
  // One save at a time: m_saving is set before the first co_await, so a second call during the
  // upload or the sending ends here.
  if (m_saving) co_return;
  const QString name = m_name->text().trimmed();
  if (name.isEmpty()) {
    SnackBar::show(this, QStringLiteral("Group name is required"), SnackKind::Failure);
    co_return;
  }
  // The form may be destroyed during either wait below, so its members are touched again only
  // after self has been checked.
  QPointer<GroupSettingsForm> self(this);
  QPointer<state::ProviderContainer> container = m_container;
  // Everything is read now: should the form start again for another group while the
  // picture uploads, this save still carries this group's values into this group.
  const QString groupId = m_groupId;
  GroupSettings settings{name, m_imageText.trimmed(), m_requireApproval->isChecked(), m_allowStatements->isChecked(),
                         m_allowWithdrawals->isChecked()};
  const SaveAction onSave = m_onSave;
  setSaving(true);

  const QString& image = settings.image;
  // Uploads only a path that was picked in this form and names an existing file. A web address, an
  // empty text or a stored value that was not picked here skips the upload and is sent as it
  // stands.
  if (!image.isEmpty() && !image.startsWith(QLatin1String("http")) && image == m_pickedPath.trimmed() &&
      QFileInfo(image).isFile()) {
    if (!container) {
      setSaving(false);
      co_return;
    }
    QCoro::Task<QString> upload = uploaderSeam()
                                      ? uploaderSeam()(image, groupId)
                                      : uploadWithService(container->read(apiServiceProvider), image, groupId);
    // attempt turns a throw into an Outcome, so a failed upload is handled after the wait: the
    // button is freed, the user is told and no settings are sent.
    async::Outcome<QString> answer = co_await async::attempt(std::move(upload));
    if (!self) co_return;
    if (!answer.ok()) {
      setSaving(false);
      SnackBar::show(this, friendlyError(answer.failure(), QStringLiteral("Image upload failed. Please try again.")),
                     SnackKind::Failure);
      co_return;
    }
    const QString uploaded = std::move(answer).value();
    // The form keeps the address, so the next save sends it without uploading again.
    if (m_groupId == groupId && m_imageText.trimmed() == image) {
      m_pickedPath.clear();
      setImageText(uploaded);
    }
    settings.image = uploaded;
  }

  if (onSave) {
    QCoro::Task<void> sent = onSave(groupId, std::move(settings));
    co_await std::move(sent);
  }
  if (!self) co_return;
  setSaving(false);
}

// Changes the flag, the button and the spinner together so that they agree. The spinner is placed
// last, because "Saving..." and "Save Settings" differ in width and so move the icon's place.
void GroupSettingsForm::setSaving(bool saving) {
  m_saving = saving;
  m_save->setEnabled(!saving);
  m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Settings"));
  // While saving, a blank icon keeps the icon's room and the spinner turns in it.
  // The icon is in the button's own ink, not the palette's text colour it would follow.
  m_save->setIcon(saving ? blankIcon()
                         : AppIcons::material(QStringLiteral("save")).icon(AppTheme::current().colors().onPrimary));
  m_spinner->setVisible(saving);
  placeSpinner();
}

void GroupSettingsForm::placeSpinner() {
  // Where the style puts the icon: icon, 4 px, text, centred together in the button.
  const QFontMetrics metrics(m_save->font());
  const int labelWidth = kButtonIcon + 4 + metrics.horizontalAdvance(m_save->text());
  // With a 300 px wide button and a 78 px text, the label is 18 + 4 + 78 = 100 px, so the spinner
  // goes to x = (300 - 100) / 2 = 100; a height of 44 gives y = (44 - 18) / 2 = 13.
  m_spinner->move((m_save->width() - labelWidth) / 2, (m_save->height() - kButtonIcon) / 2);
}

void GroupSettingsForm::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // A new button width moves the centred label, so the spinner has to follow.
  placeSpinner();
}
