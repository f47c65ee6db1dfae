#pragma once
// The settings page "Receipt Settings": the receipt header and footer (stored, trimmed,
// by "Save Changes"), the logo, address and phone switches (stored at once) and a preview
// of the top of a receipt. The preview shows the stored switches and business details
// with the header and footer as they stand in the fields, following every keystroke.
// Receipts print the footer and follow the address and phone switches; the header and
// the logo switch show in the preview only.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class SwitchTile;

class ReceiptSettingsScreen : public QWidget {
  Q_OBJECT
 public:
  explicit ReceiptSettingsScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  void render();
  [[nodiscard]] QCoro::Task<void> save();

  state::ProviderContainer& m_container;
  state::ProviderSubscription m_settings;
  QPlainTextEdit* m_header;
  QPlainTextEdit* m_footer;
  SwitchTile* m_showLogo;
  SwitchTile* m_showAddress;
  SwitchTile* m_showPhone;
  QLabel* m_previewLogo;
  QLabel* m_previewName;
  QLabel* m_previewAddress;
  QLabel* m_previewPhone;
  QLabel* m_previewHeader;
  QLabel* m_previewFooter;
};
