#pragma once
// The page "Edit Profile": the signed-in user's names, phone number with its country and
// gender, with the e-mail and account number shown read-only, saved to the service; and
// the profile photo, uploaded at once on its own. The fields are filled from the profile
// when the page opens (from the session while the profile is not there yet) and empty
// ones are completed when it arrives, so nothing typed is overwritten.
#include "core/state/provider.h"
#include "data/models/user_model.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class BusyIndicator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class UserAvatar;

class ProfileEditScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ProfileEditScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] const QString& dialCode() const { return m_dialCode; }
  [[nodiscard]] const QString& isoCode() const { return m_isoCode; }
  [[nodiscard]] bool saving() const { return m_saving; }
  [[nodiscard]] bool uploading() const { return m_uploading; }

 private:
  void loadUserData();
  void completeFrom(const UserModel& profile);
  void updatePhoneAndCountry(const std::optional<QString>& dialCode, const std::optional<QString>& phone);
  void setGender(const std::optional<QString>& gender);
  void render();
  void showSelector();
  [[nodiscard]] bool checkForm();
  [[nodiscard]] QCoro::Task<void> saveProfile();
  [[nodiscard]] QCoro::Task<void> changeProfilePhoto();
  [[nodiscard]] QCoro::Task<void> chooseCountry();
  void showError(const QString& text);

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_profile;

  std::optional<QString> m_gender;
  QString m_dialCode = QStringLiteral("+254");
  QString m_isoCode = QStringLiteral("KE");
  // The country the phone field's selector shows; the page's dial code follows it only
  // when the number is edited.
  QString m_selectorIso;
  bool m_formShown = false;
  bool m_saving = false;
  bool m_uploading = false;
  // The record the page shows and saves: the provider's last profile, kept while a fresh
  // fetch of it runs.
  std::optional<UserModel> m_record;
  // The picture the service took for this user while the page was open: the save sends
  // it, so a record fetched before the upload cannot put the old one back.
  std::optional<QString> m_uploadedPhoto;

  QStackedWidget* m_body;
  QLabel* m_message;
  BusyIndicator* m_barSpinner;
  UserAvatar* m_avatar;
  QToolButton* m_camera;
  BusyIndicator* m_cameraSpinner;
  QLineEdit* m_firstName;
  QLabel* m_firstNameError;
  QLineEdit* m_lastName;
  QLabel* m_lastNameError;
  QLineEdit* m_email;
  QPushButton* m_country;
  QLineEdit* m_phone;
  QComboBox* m_genderBox;
  QLabel* m_genderError;
  QWidget* m_accountBox;
  QLineEdit* m_account;
  QPushButton* m_save;
};
