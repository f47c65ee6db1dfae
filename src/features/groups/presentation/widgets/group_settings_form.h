#pragma once
// "Group Settings", the admin's form at the end of the group management page: the
// group's name and picture and three member permissions, saved together.
//
// The values belong to the group the form was started for: given a group with another
// id, all five start again from it, and a save already under way still writes into the
// group it started for. A reload of the same group keeps what the user is editing.
//
// A local picture is opened and uploaded only when it was picked in this form; a
// stored picture value that is not a web address is shown as a broken picture, never
// read from this computer, and sent back unchanged.
#include "core/state/provider.h"
#include "data/models/business_group.h"
#include "data/models/group_settings.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>

#include <functional>

class BusyIndicator;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;

class GroupSettingsForm : public QFrame {
  Q_OBJECT
 public:
  // Test seams: how a picture is chosen (the callback gets the chosen path) and uploaded
  // (gives the stored address or throws). Empty restores the real ones.
  using ImagePicker = std::function<void(QWidget* parent, std::function<void(QString)> picked)>;
  using Uploader = std::function<QCoro::Task<QString>(QString filePath, QString groupId)>;
  static void setImagePicker(ImagePicker picker);
  static void setUploader(Uploader uploader);

  // Sends the settings of the group with this id; awaited by the save.
  using SaveAction = std::function<QCoro::Task<void>(QString groupId, GroupSettings settings)>;

  GroupSettingsForm(state::ProviderContainer& container, const BusinessGroup& group, SaveAction onSave,
                    QWidget* parent = nullptr);

  // Another group starts the form again from that group; the same group changes nothing.
  void setGroup(const BusinessGroup& group);

  // "Save Settings": checks the name, uploads a picked picture, then hands the five
  // values to the save action.
  [[nodiscard]] QCoro::Task<void> save();
  void pickImage();

  [[nodiscard]] const QString& groupId() const { return m_groupId; }
  [[nodiscard]] const QString& imageText() const { return m_imageText; }
  [[nodiscard]] bool saving() const { return m_saving; }
  [[nodiscard]] QPushButton* saveButton() const { return m_save; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void start(const BusinessGroup& group);
  void setImageText(const QString& text);
  void showImage();
  void setSaving(bool saving);
  void placeSpinner();

  QPointer<state::ProviderContainer> m_container;
  SaveAction m_onSave;
  QString m_groupId;
  QString m_imageText;
  QString m_pickedPath;  // the one local file this form may open and upload
  bool m_saving = false;

  QLineEdit* m_name;
  QPushButton* m_imageBox;
  QLabel* m_imagePreview;
  QLabel* m_imageHint;
  QWidget* m_imageActions;
  ToggleSwitch* m_requireApproval;
  ToggleSwitch* m_allowStatements;
  ToggleSwitch* m_allowWithdrawals;
  QPushButton* m_save;
  BusyIndicator* m_spinner;
};
