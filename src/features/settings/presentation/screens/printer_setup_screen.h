#pragma once
// The settings page "Printer Setup": the default paper size, the default printer and the
// Direct Print switch that direct printing of receipts relies on. Every change is
// written at once through the settings notifier; there is no save button. The installed
// printers are discovered when the page opens and again on Refresh.
#include "core/state/provider.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <vector>

class BusyIndicator;
class PaperSizeTile;
class PrinterAccess;
class QComboBox;
class QLabel;
class QPushButton;
class ToggleSwitch;

class PrinterSetupScreen : public QWidget {
  Q_OBJECT
 public:
  explicit PrinterSetupScreen(state::ProviderContainer& container, QWidget* parent = nullptr);

  [[nodiscard]] const QStringList& printers() const { return m_printers; }
  [[nodiscard]] bool loadingPrinters() const { return m_loadingPrinters; }

 private:
  void render();
  [[nodiscard]] QCoro::Task<void> loadPrinters();
  [[nodiscard]] QCoro::Task<QStringList> discoverPrinters();

  state::ProviderContainer& m_container;
  PrinterAccess* m_printerAccess;  // Not owned.
  state::ProviderSubscription m_settings;

  QStringList m_printers;
  bool m_loadingPrinters = false;

  std::vector<PaperSizeTile*> m_tiles;
  QPushButton* m_refresh;
  BusyIndicator* m_refreshSpinner;
  QComboBox* m_printerField;
  QWidget* m_noPrinters;
  ToggleSwitch* m_directPrint;
  QWidget* m_warning;
};
