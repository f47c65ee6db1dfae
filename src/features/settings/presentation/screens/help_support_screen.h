#pragma once
// The help page "Help & Support": who Varnok is for, four contact links opened in the
// system's mail program or browser (through the link opener), and six frequent questions
// whose answers open and close on a tap, each on its own. It stores nothing.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

class HelpSupportScreen : public QWidget {
  Q_OBJECT
 public:
  // Where the contact tiles lead.
  static const QString kSupportEmail;
  static const QString kWebsite;
  static const QString kDesktopDownload;
  static const QString kStoreListing;

  explicit HelpSupportScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

 private:
  [[nodiscard]] QCoro::Task<void> open(QString address);

  state::ProviderContainer& m_container;
};
