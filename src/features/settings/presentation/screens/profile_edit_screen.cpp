/*
 * Builds a stack of spinner, message and form for editing the user's profile, and runs saving,
 * photo upload and country choice as coroutines. render() picks the visible stack page and the
 * busy marks from m_record, m_saving and m_uploading, so a change to these shows once it has run.
 * loadUserData() fills the fields before the provider subscription starts; later records go
 * through completeFrom(), which touches empty fields only. The selector's country (m_selectorIso)
 * is held apart from the page's m_dialCode, and the save sends the latter. After each wait a
 * coroutine checks that the page is still there before it uses members.
 */
#include "features/settings/presentation/screens/profile_edit_screen.h"

#include "core/providers/user_provider.h"
#include "core/services/api_service.h"
#include "core/services/photo_upload_service.h"
#include "core/services/printing_platform.h"
#include "core/theme/app_colors.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "features/settings/presentation/widgets/phone_country.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "shared/widgets/busy_button.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/user_avatar.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// These strings serve both as the text shown and as the value stored, so rewording one also
// changes what a save sends.
const QStringList kGenders{QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")};

// Starts hidden, and a hidden widget takes no room in a layout, so the form closes up until
// setError() shows the label with a text.
QLabel* errorLabel(const QString& objectName, QWidget* parent) {
  auto* label = ui::label(QString(), ui::Text::Caption, ui::Tone::Error, parent);
  label->setObjectName(objectName);
  label->hide();
  return label;
}

// An empty text means no error: it hides the label and clears the mark on the field. The field may
// be null, which is how the gender check uses it, since its input is a combo box and not a
// QLineEdit. The repolish is needed because Qt does not re-evaluate style sheet rules that select
// on a property when that property changes.
void setError(QLineEdit* field, QLabel* error, const QString& text) {
  error->setText(text);
  error->setVisible(!text.isEmpty());
  if (field) {
    field->setProperty("error", !text.isEmpty());
    ui::repolish(field);
  }
}

// Disabling on top of read-only also keeps the field out of the tab order and gives it the
// disabled look. render() can still fill it, as setText() works on a disabled field.
QLineEdit* readOnly(QLineEdit* field) {
  field->setReadOnly(true);
  field->setEnabled(false);
  return field;
}

// The image comes before photoUrl, so a picture just uploaded, which is written to image, wins
// over an older photoUrl. An empty string counts as no picture: image "" with a filled photoUrl
// gives photoUrl, and both empty give nullopt.
std::optional<QString> photoOf(const UserModel& profile) {
  if (profile.image && !profile.image->isEmpty()) return profile.image;
  if (profile.photoUrl && !profile.photoUrl->isEmpty()) return profile.photoUrl;
  return std::nullopt;
}

}  // namespace

ProfileEditScreen::ProfileEditScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("profileEditScreen"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = ui::column(0, this);
  auto* bar = new PageAppBar(QStringLiteral("Edit Profile"), this);
  m_barSpinner = new BusyIndicator(20, {}, 2, bar);
  m_barSpinner->setObjectName(QStringLiteral("profileSavingSpinner"));
  m_barSpinner->hide();
  bar->addAction(m_barSpinner);
  outer->addWidget(bar);
  m_body = new QStackedWidget(this);
  outer->addWidget(m_body, 1);

  // 0: loading, 1: a message in place of the form, 2: the form.
  auto* loading = new QWidget(m_body);
  auto* loadingColumn = ui::column(0, loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new BusyIndicator(32, {}, 3, loading), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  m_body->addWidget(loading);
  m_message = ui::label(QString(), ui::Text::Body, ui::Tone::Muted, m_body);
  m_message->setObjectName(QStringLiteral("profileMessage"));
  m_message->setAlignment(Qt::AlignCenter);
  m_message->setWordWrap(true);
  m_body->addWidget(m_message);

  // The scroll area stretches the holder to its own width, while the content inside stops growing
  // at kMaxWidth. The row between them exists for this: it lets the form keep a readable width in
  // a wide window.
  auto* form = new QWidget(m_body);
  auto* scrollHolder = ui::column(0, form);
  auto* scroll = new QScrollArea(form);
  scroll->setObjectName(QStringLiteral("profileFormScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollHolder->addWidget(scroll);
  auto* holder = new QWidget(scroll);
  auto* centring = ui::row(0, holder);
  auto* content = new QWidget(holder);
  content->setObjectName(QStringLiteral("profileForm"));
  content->setMaximumWidth(settingsui::kMaxWidth);
  centring->addWidget(content);
  scroll->setWidget(holder);
  m_body->addWidget(form);
  auto* column = ui::column(ui::kGap, content);
  column->setContentsMargins(ui::kGapLarge, ui::kGapXLarge, ui::kGapLarge, ui::kGapSection);

  // The photo with its camera button on the lower right.
  auto* photo = new QWidget(content);
  // The box is wider than the 112 pixel avatar so that the camera button can overhang it: 6 + 112
  // + 6 = 124 across. The button's corner lands at x = 124 - 38 - 4 = 82 and y = 116 - 38 = 78, so
  // its lower edge sits 4 pixels below the avatar's. These children are placed by hand, without a
  // layout, so a new size for one means new positions for the others.
  photo->setFixedSize(124, 116);
  m_avatar = new UserAvatar(std::nullopt, QStringLiteral("?"), 112, {}, photo);
  m_avatar->setObjectName(QStringLiteral("profileAvatar"));
  m_avatar->move(6, 0);
  m_camera = new QToolButton(photo);
  m_camera->setObjectName(QStringLiteral("changePhotoButton"));
  m_camera->setToolTip(QStringLiteral("Change photo"));
  m_camera->setAccessibleName(QStringLiteral("Change photo"));
  m_camera->setCursor(Qt::PointingHandCursor);
  m_camera->setFixedSize(38, 38);
  m_camera->setIconSize(QSize(18, 18));
  m_camera->move(124 - 38 - 4, 116 - 38);
  m_camera->setIcon(AppIcons::material(QStringLiteral("photo_camera")).icon(AppColors::white));
  m_cameraSpinner = new BusyIndicator(20, AppColors::white, 2, m_camera);
  // Centres the spinner of 20 in the button of 38: (38 - 20) / 2 = 9.
  m_cameraSpinner->move(9, 9);
  m_cameraSpinner->hide();
  column->addWidget(photo, 0, Qt::AlignHCenter);
  column->addSpacing(ui::kGapLarge);

  m_firstName = settingsui::lineField(column, QStringLiteral("First Name *"), AppIcons::line(LineIcon::User),
                                      QStringLiteral("firstNameField"));
  m_firstNameError = errorLabel(QStringLiteral("firstNameError"), content);
  column->addWidget(m_firstNameError);
  m_lastName = settingsui::lineField(column, QStringLiteral("Last Name *"), AppIcons::line(LineIcon::User),
                                     QStringLiteral("lastNameField"));
  m_lastNameError = errorLabel(QStringLiteral("lastNameError"), content);
  column->addWidget(m_lastNameError);
  m_email = readOnly(settingsui::lineField(column, QStringLiteral("Email"), AppIcons::line(LineIcon::Sms),
                                           QStringLiteral("profileEmailField")));

  column->addWidget(ui::label(QStringLiteral("Phone Number"), ui::Text::Caption, ui::Tone::Normal, content));
  auto* phoneRow = ui::row(ui::kGap);
  m_country = ui::button(QString(), ui::Button::Neutral, QStringLiteral("countrySelector"), content);
  m_country->setMinimumHeight(46);
  m_country->setAccessibleName(QStringLiteral("Country"));
  phoneRow->addWidget(m_country);
  m_phone = new QLineEdit(content);
  m_phone->setObjectName(QStringLiteral("phoneField"));
  m_phone->setAccessibleName(QStringLiteral("Phone Number"));
  m_phone->setPlaceholderText(QStringLiteral("Phone Number"));
  m_phone->setMinimumHeight(46);
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phoneRow->addWidget(m_phone, 1);
  column->addLayout(phoneRow);
  column->addSpacing(ui::kGapSmall);

  column->addWidget(ui::label(QStringLiteral("Gender *"), ui::Text::Caption, ui::Tone::Normal, content));
  m_genderBox = new QComboBox(content);
  m_genderBox->setObjectName(QStringLiteral("genderField"));
  m_genderBox->setAccessibleName(QStringLiteral("Gender"));
  m_genderBox->setMinimumHeight(46);
  m_genderBox->setIconSize(QSize(18, 18));
  // Shown while the current index is -1, the state setGender() sets when the profile has no
  // gender.
  m_genderBox->setPlaceholderText(QStringLiteral("Choose gender"));
  for (const QString& g : kGenders) m_genderBox->addItem(AppIcons::line(LineIcon::UserTag).icon(), g, g);
  column->addWidget(m_genderBox);
  m_genderError = errorLabel(QStringLiteral("genderError"), content);
  column->addWidget(m_genderError);

  // Label and field share this box so that render() can hide both at once for a user without an
  // account number.
  m_accountBox = new QWidget(content);
  auto* accountColumn = ui::column(ui::kGapSmall, m_accountBox);
  accountColumn->addSpacing(ui::kGapSmall);
  m_account = readOnly(settingsui::lineField(accountColumn, QStringLiteral("Account Number"),
                                             AppIcons::line(LineIcon::Card), QStringLiteral("accountNumberField")));
  column->addWidget(m_accountBox);
  column->addSpacing(ui::kGapLarge);
  m_save =
      ui::button(QStringLiteral("Save Changes"), ui::Button::Primary, QStringLiteral("saveProfileButton"), content);
  m_save->setMinimumHeight(48);
  BusyButton::attach(m_save);
  column->addWidget(m_save);
  column->addStretch(1);

  connect(m_save, &QPushButton::clicked, this, [this] { async::start(saveProfile(), QStringLiteral("Profile save")); });
  // The button stays enabled during an upload, so this test is what keeps a click from starting a
  // second one.
  connect(m_camera, &QToolButton::clicked, this, [this] {
    if (m_uploading) return;
    async::start(changeProfilePhoto(), QStringLiteral("Profile photo upload"));
  });
  connect(m_country, &QPushButton::clicked, this,
          [this] { async::start(chooseCountry(), QStringLiteral("Country choice")); });
  // Only a change of the number reports the selector's country to the page.
  connect(m_phone, &QLineEdit::textEdited, this, [this] {
    if (const auto country = phonecountry::byIso(m_selectorIso)) {
      m_dialCode = QStringLiteral("+") + country->dial;
      m_isoCode = country->iso;
    }
  });
  // activated fires only for a choice made by the user, not for setCurrentIndex(), so setGender()
  // can move the box without coming back through here.
  connect(m_genderBox, &QComboBox::activated, this, [this](int index) {
    const QVariant value = m_genderBox->itemData(index);
    if (value.isValid()) m_gender = value.toString();
  });

  // Runs before the subscription below, so the fields already hold what is known when a record is
  // handled and completeFrom() finds only the gaps left to fill.
  loadUserData();
  // A state with neither a profile nor a fetch running drops the record. One that is still loading
  // without a profile leaves m_record alone, so the form stays up during a refetch. A profile with
  // an empty name still replaces the record but does not complete the fields.
  m_profile = container.listen(currentUserProfileProvider, [this](CurrentUserProfileNotifier& notifier) {
    const CurrentUserProfileState& state = notifier.state();
    if (state.profile) {
      m_record = state.profile;
      if (!state.profile->name.isEmpty()) completeFrom(*state.profile);
    } else if (!state.isLoading) {
      m_record.reset();  // signed out
    }
    render();
  });
}

// Takes the first source that has a name: the loaded profile, then the session's name, then the
// part of the session's e-mail before the @. The session fills the names only; phone and gender
// wait for the profile. With no source the fields stay empty.
void ProfileEditScreen::loadUserData() {
  const auto& state = m_container.read(currentUserProfileProvider).state();
  if (state.profile && !state.profile->name.isEmpty()) {
    const UserModel& p = *state.profile;
    m_firstName->setText(p.firstName());
    m_lastName->setText(p.lastName());
    updatePhoneAndCountry(p.countryCode, p.phoneNum);
    setGender(p.gender);
    return;
  }
  const auto& session = m_container.read(apiServiceProvider)->user();
  if (!session) return;
  QString name = session->name.value_or(QString());
  if (name.isEmpty()) {
    const int at = session->email.indexOf(u'@');
    name = at >= 0 ? session->email.left(at) : session->email;
  }
  if (name.isEmpty()) return;
  // The first word is the first name and all the rest the last name: "Ann Mary Lee" gives "Ann"
  // and "Mary Lee". A single word leaves the last name empty, for completeFrom() or the user to
  // fill.
  const QStringList pieces = name.split(u' ');
  m_firstName->setText(pieces.first());
  if (pieces.size() >= 2) m_lastName->setText(pieces.mid(1).join(u' '));
}

// Each field is judged by itself, so a first name already typed does not stop the phone from being
// filled. Dial code and number are taken together and only while the number is empty; otherwise a
// late record could put its own dial code under a number the user typed.
void ProfileEditScreen::completeFrom(const UserModel& profile) {
  if (m_firstName->text().isEmpty()) m_firstName->setText(profile.firstName());
  if (m_lastName->text().isEmpty()) m_lastName->setText(profile.lastName());
  if (m_phone->text().isEmpty()) updatePhoneAndCountry(profile.countryCode, profile.phoneNum);
  if (!m_gender) setGender(profile.gender);
}

// The dial code must be settled first, because the number is split by it: with m_dialCode "+254",
// nationalPart() receives "254" and the stored number. Without a dial code in the profile the one
// already held is used. A missing number leaves the phone field as it is, though the dial code has
// been taken.
void ProfileEditScreen::updatePhoneAndCountry(const std::optional<QString>& dialCode,
                                              const std::optional<QString>& phone) {
  if (dialCode && !dialCode->isEmpty()) {
    m_dialCode = *dialCode;
    m_isoCode = phonecountry::isoFromDial(*dialCode);
  }
  if (!phone || phone->isEmpty()) return;
  QString digits = m_dialCode;
  digits.remove(u'+');
  m_phone->setText(phonecountry::nationalPart(digits, *phone));
}

void ProfileEditScreen::setGender(const std::optional<QString>& gender) {
  m_gender = gender;
  if (!gender) {
    m_genderBox->setCurrentIndex(-1);
    return;
  }
  // A stored gender outside the three is kept, shown and sent back as it is.
  int index = m_genderBox->findData(*gender);
  if (index < 0) {
    m_genderBox->addItem(AppIcons::line(LineIcon::UserTag).icon(), *gender, *gender);
    index = m_genderBox->count() - 1;
  }
  m_genderBox->setCurrentIndex(index);
}

// For KE with dial code 254 the button reads "KE  +254". When the ISO code is not known, it falls
// back to the page's dial code alone.
void ProfileEditScreen::showSelector() {
  const auto country = phonecountry::byIso(m_selectorIso);
  m_country->setText(country ? country->iso + QStringLiteral("  +") + country->dial : m_dialCode);
}

// The record is tested before isLoading, so a form once shown is not replaced by the spinner while
// a fresh fetch runs. Names, phone and gender are left untouched here, which makes it fine to call
// at any time during typing; only the read-only fields and the avatar are rewritten. The stack
// indexes follow the order in which the constructor added the pages.
void ProfileEditScreen::render() {
  const auto& state = m_container.read(currentUserProfileProvider).state();
  if (m_record) {
    const UserModel& p = *m_record;
    if (!m_formShown) {
      // The selector starts with the country the page holds when the field first shows.
      m_formShown = true;
      m_selectorIso = m_isoCode;
      showSelector();
      // What is typed goes into the first name. Queued: the page may not stand in its
      // window yet, and a focus set before it does is lost on the way in.
      QTimer::singleShot(0, m_firstName, [field = m_firstName] { field->setFocus(Qt::OtherFocusReason); });
    }
    m_avatar->setPhotoUrl(photoOf(p));
    m_avatar->setInitials(p.initials());
    m_email->setText(p.email);
    const bool hasAccount = p.accountNumber && !p.accountNumber->isEmpty();
    m_account->setText(hasAccount ? *p.accountNumber : QString());
    m_accountBox->setVisible(hasAccount);
    m_body->setCurrentIndex(2);
  } else if (state.isLoading) {
    m_body->setCurrentIndex(0);
  } else {
    m_message->setText(QStringLiteral("User not found. Please sign in."));
    m_body->setCurrentIndex(1);
  }
  // These marks are set whichever stack page is visible, so a finished save or upload clears its
  // spinner even if the form has gone meanwhile.
  m_barSpinner->setVisible(m_saving);
  BusyButton::setBusy(m_save, m_saving);
  m_cameraSpinner->setVisible(m_uploading);
  m_camera->setIcon(m_uploading ? QIcon() : AppIcons::material(QStringLiteral("photo_camera")).icon(AppColors::white));
}

// Works out all three results before reporting, so every missing entry is marked in one go and
// earlier marks are cleared. Names are trimmed first: a field with only spaces counts as empty.
bool ProfileEditScreen::checkForm() {
  const bool first = !m_firstName->text().trimmed().isEmpty();
  const bool last = !m_lastName->text().trimmed().isEmpty();
  const bool gender = m_gender.has_value();
  setError(m_firstName, m_firstNameError, first ? QString() : QStringLiteral("First name is required"));
  setError(m_lastName, m_lastNameError, last ? QString() : QStringLiteral("Last name is required"));
  setError(nullptr, m_genderError, gender ? QString() : QStringLiteral("Gender is required"));
  m_genderBox->setProperty("error", !gender);
  ui::repolish(m_genderBox);
  return first && last && gender;
}

// A second click during a save ends at the first test. The form is checked before m_saving is
// raised, so the early exits have no busy state to undo.
QCoro::Task<void> ProfileEditScreen::saveProfile() {
  if (m_saving || !checkForm()) co_return;
  const std::optional<UserModel> current = m_record;
  if (!current) {
    showError(QStringLiteral("User not found. Please sign in again."));
    co_return;
  }
  // The page can be closed and destroyed while the coroutine waits. The guarded pointer then turns
  // null, which tells the code after co_await not to touch members.
  QPointer self(this);
  m_saving = true;
  render();
  try {
    const QString name = m_firstName->text().trimmed() + QStringLiteral(" ") + m_lastName->text().trimmed();
    // No number typed: none given, so the stored one stays.
    const std::optional<QString> phone = phonecountry::storedNumber(m_dialCode, m_phone->text());
    // A picture uploaded on this page goes before the record's, since a refetch may have replaced
    // the record in the meantime.
    const UserModel updated = current->copyWith(name, std::nullopt, phone, m_dialCode, m_gender,
                                                m_uploadedPhoto ? m_uploadedPhoto : current->image);
    UserProfileNotifier& notifier = m_container.read(userProfileProvider);
    const bool saved = co_await notifier.updateProfile(updated);
    if (!AppNavigator::isShown(self)) co_return;
    if (saved) {
      // This branch returns before the shared reset at the end, so it lowers the flag itself,
      // ahead of the invalidate that may lead to another render(). Popping comes last, as the page
      // is not to be used after it.
      m_saving = false;
      SnackBar::show(this, QStringLiteral("Profile updated successfully!"), SnackKind::Success);
      // The shell and the settings show the saved record at their next fetch.
      m_container.invalidate(currentUserProfileProvider);
      if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
      co_return;
    }
    // The notifier's own message is preferred, with a general sentence when it gave none. The page
    // stays open with everything typed, so the user can try again.
    showError(m_container.read(userProfileProvider).state().errorMessage.value_or(kProfileUpdateFailedSentence));
  } catch (...) {
    // The log line uses no member and is written even when the page is gone; only the message to
    // the user needs it.
    devlog::write(QStringLiteral("Profile save error: ") + async::describeCurrent());
    if (self) showError(friendlyError(std::current_exception(), kProfileUpdateFailedSentence));
  }
  if (!self) co_return;
  m_saving = false;
  render();
}

// The upload is separate from the form: it needs no valid names and does not wait for Save
// Changes. m_uploading goes up only after a file is chosen, so a cancelled dialog ends here
// without a spinner.
QCoro::Task<void> ProfileEditScreen::changeProfilePhoto() {
  QPointer self(this);
  FileDialogs* dialogs = m_container.read(fileDialogsProvider);
  const std::optional<QString> path = co_await dialogs->openImage(this, QStringLiteral("Choose a profile photo"));
  if (!AppNavigator::isShown(self) || !path || path->isEmpty()) co_return;
  m_uploading = true;
  render();
  try {
    ApiService* api = m_container.read(apiServiceProvider);
    const QString address =
        co_await PhotoUploadService::instance().upload(*api, *path, QString(), QStringLiteral("profile"));
    if (!AppNavigator::isShown(self)) co_return;
    // The page's record takes the picture at once, so a save before the fresh fetch
    // arrives sends it rather than the one it replaced.
    m_uploadedPhoto = address;
    if (m_record) m_record->image = address;
    m_container.invalidate(currentUserProfileProvider);
    SnackBar::show(this, QStringLiteral("Profile photo updated"), SnackKind::Success);
  } catch (...) {
    devlog::write(QStringLiteral("Profile photo upload error: ") + async::describeCurrent());
    if (self)
      showError(friendlyError(std::current_exception(), QStringLiteral("Photo upload failed. Please try again.")));
  }
  if (!self) co_return;
  m_uploading = false;
  // Brings back the camera icon and, after a success, shows the new picture, which the avatar
  // takes from m_record.
  render();
}

// A cancelled picker gives no value and the selector keeps its country. A choice changes only the
// button's text; the number in the field is left as typed.
QCoro::Task<void> ProfileEditScreen::chooseCountry() {
  QPointer self(this);
  const std::optional<QString> iso = co_await CountryPicker::choose(this);
  if (!AppNavigator::isShown(self) || !iso) co_return;
  m_selectorIso = *iso;
  showSelector();
}

// Errors can arrive after a wait, when the user has already left the page; they are then dropped.
void ProfileEditScreen::showError(const QString& text) {
  if (!AppNavigator::isShown(this)) return;
  SnackBar::show(this, text, SnackKind::Failure);
}
