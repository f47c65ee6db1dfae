#pragma once
// The settings page "Business Information": the business name, address, phone and e-mail
// that receipts and documents print. The fields are filled once from the stored settings
// when the page opens; "Save Changes" stores all four, trimmed, with no checks (an empty
// name is stored as empty). "Change Logo" only says that logos are not there yet.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class BusinessInfoScreen : public QWidget {
  Q_OBJECT
 public:
  explicit BusinessInfoScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  [[nodiscard]] QCoro::Task<void> save();

  state::ProviderContainer& m_container;
  QLineEdit* m_name;
  QPlainTextEdit* m_address;
  QLineEdit* m_phone;
  QLineEdit* m_email;
};
