#pragma once
// "Reports & Analytics": the active group's seven reports, picked from a side menu on
// wide windows or a row of chips on narrow ones. The chosen report watches the group
// reports of the service that it needs (overview: both; sales, credit, profit: sales;
// stock: stock), so they load when it is chosen and go when it is left; the refresh
// button reloads those. "Preview / Print / Export PDF" opens the chosen report's
// document in the report preview page, which asks for it as often as it needs.
//
// A document is never made of group data that is not there: while the report it reads
// is loading the document waits for it, and when that load failed the document fails
// with "Could not load group data. Please try again." for the preview page to show.
#include "core/state/provider.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class BusyIndicator;
class ChipStrip;
class QFrame;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class ReportsScreen : public QWidget {
  Q_OBJECT
 public:
  using ReportGenerator = std::function<QCoro::Task<QByteArray>()>;
  // Opens the report preview page and completes when it is closed.
  using ReportOpener = std::function<QCoro::Task<void>(QWidget* context, state::ProviderContainer& container,
                                                       ReportGenerator generator, QString fileName, QString title)>;

  // The report keys in menu order.
  static constexpr std::array<const char*, 7> kReportKeys{"overview", "sales",    "credit", "stock",
                                                          "debts",    "expenses", "profit"};
  // Windows wider than this get the side menu.
  static constexpr int kWideFrom = 801;
  inline static const QString kNoGroupDataText = QStringLiteral("Could not load group data. Please try again.");

  explicit ReportsScreen(state::ProviderContainer& container, QWidget* parent = nullptr);
  ~ReportsScreen() override;

  // Tests put a recording opener here; empty restores the report preview page.
  static void setReportOpener(ReportOpener opener);

  // Shows the report of `key`; a key of no report shows the overview.
  void selectReport(const QString& key);
  [[nodiscard]] const QString& selectedKey() const { return m_key; }
  [[nodiscard]] QWidget* currentReport() const { return m_report; }
  [[nodiscard]] bool pdfInProgress() const { return m_pdfInProgress; }
  [[nodiscard]] bool watchesGroupSales() const { return m_watchingSales; }
  [[nodiscard]] bool watchesGroupStock() const { return m_watchingStock; }

  // The group name the documents carry: the active group's name trimmed, "Varnok"
  // without one; and the signed-in user's role label in it, "Member" when unknown.
  [[nodiscard]] QString groupName() const;
  [[nodiscard]] QString groupRole() const;

  // The document of the selected report, from the lists as they are when it is asked for.
  [[nodiscard]] QCoro::Task<QByteArray> buildPdf();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void watchGroupReports();
  void render();
  void refreshGroupReports();
  [[nodiscard]] QCoro::Task<void> openPdfPreview();

  state::ProviderContainer& m_container;
  QString m_key = QStringLiteral("overview");
  bool m_pdfInProgress = false;
  bool m_watchingSales = false;
  bool m_watchingStock = false;
  state::ProviderSubscription m_salesReportSub;
  state::ProviderSubscription m_stockReportSub;

  QToolButton* m_pdfButton;
  BusyIndicator* m_pdfBusy;
  QToolButton* m_refreshButton;
  BusyIndicator* m_refreshBusy;
  ChipStrip* m_chipStrip;
  std::array<QPushButton*, 7> m_chips{};
  QFrame* m_menu;
  std::array<QPushButton*, 7> m_menuTiles{};
  std::array<int, 7> m_entryLooks{-1, -1, -1, -1, -1, -1, -1};  // the look each entry was last given
  QWidget* m_divider;
  QVBoxLayout* m_reportHost;
  QWidget* m_report = nullptr;
};
