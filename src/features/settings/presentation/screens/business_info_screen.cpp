/*
 * Builds a form for four business details and writes them back to the settings provider. The
 * constructor reads the stored details once, fills the fields and keeps pointers to them, and
 * save() later collects their text through those pointers. Saving is a coroutine started by the
 * button, so the page may go away while it waits, and it checks for that before showing its
 * message.
 */
#include "features/settings/presentation/screens/business_info_screen.h"

#include "core/theme/app_colors.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

BusinessInfoScreen::BusinessInfoScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("businessInfoScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Business Information"), QStringLiteral("businessInfoBody"));

  auto* logo = ui::column(ui::kGapSmall);
  logo->addWidget(settingsui::iconAvatar(AppIcons::line(LineIcon::Shop), 96, this), 0, Qt::AlignHCenter);
  auto* changeLogo =
      ui::button(QStringLiteral("Change Logo"), ui::Button::Text, QStringLiteral("changeLogoButton"), this);
  changeLogo->setIcon(AppIcons::line(LineIcon::GalleryEdit).icon(AppColors::brandBlue));
  logo->addWidget(changeLogo, 0, Qt::AlignHCenter);
  column->addLayout(logo);

  // Read once: changes made elsewhere while the page is open do not reach the fields.
  const BusinessInfo info = container.read(settingsProvider).state().businessInfo;
  auto* details = settingsui::card(QStringLiteral("businessDetailsCard"), this);
  auto* inside = settingsui::cardColumn(details, ui::kGap);
  inside->addWidget(settingsui::heading(QStringLiteral("Business Details"), details));
  inside->addSpacing(ui::kGapSmall);
  m_name = settingsui::lineField(inside, QStringLiteral("Business Name"), AppIcons::line(LineIcon::Shop),
                                 QStringLiteral("businessNameField"), info.name);
  m_address = settingsui::textArea(inside, QStringLiteral("Address"), AppIcons::line(LineIcon::Location),
                                   QStringLiteral("businessAddressField"), 2, info.address);
  m_phone = settingsui::lineField(inside, QStringLiteral("Phone Number"), AppIcons::line(LineIcon::Call),
                                  QStringLiteral("businessPhoneField"), info.phone);
  // Input method hints steer an on-screen keyboard; they do not validate, so other characters can
  // still be typed or pasted and are stored.
  m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  m_email = settingsui::lineField(inside, QStringLiteral("Email Address"), AppIcons::line(LineIcon::Sms),
                                  QStringLiteral("businessEmailField"), info.email);
  m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  column->addWidget(details);

  auto* save = settingsui::saveButton(QStringLiteral("saveBusinessInfoButton"), QStringLiteral("Save Changes"), this);
  column->addWidget(save);
  column->addStretch(1);

  connect(changeLogo, &QPushButton::clicked, this,
          [this] { SnackBar::show(this, QStringLiteral("Logo upload coming soon")); });
  connect(save, &QPushButton::clicked, this,
          [this] { async::start(this->save(), QStringLiteral("Business information save")); });
}

// Started by the save button. The field texts are copied into `info` before the first suspension,
// so edits made while the save runs do not change what is stored.
QCoro::Task<void> BusinessInfoScreen::save() {
  // Becomes null if the page is destroyed during the wait below; it has to be made before the
  // co_await, while `this` is known to be alive.
  QPointer self(this);
  // The fields keep the text as typed; only the stored values are trimmed.
  BusinessInfo info{m_name->text().trimmed(), m_address->toPlainText().trimmed(), m_phone->text().trimmed(),
                    m_email->text().trimmed()};
  co_await m_container.read(settingsProvider).updateBusinessInfo(std::move(info));
  // From here on the code uses `this`, so it leaves first when the page is no longer shown.
  if (!AppNavigator::isShown(self)) co_return;
  // Clears the message on show first, so that repeated saves do not line up one message behind
  // another.
  SnackBar::hideCurrent(this);
  SnackBar::show(this, QStringLiteral("Business information saved"));
}
