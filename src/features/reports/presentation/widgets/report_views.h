#pragma once
// The list reports of the reports screen, each over the active group's local lists: the
// sales and credit reports of a chosen period, and the stock, debts and expenses
// reports of the whole lists. Each watches its providers while it lives and works its
// figures out again on every change (report_figures.h has the rules).
#include "core/state/provider.h"

class CardReportView;
class QWidget;

namespace reportviews {

[[nodiscard]] CardReportView* salesReport(state::ProviderContainer& container, QWidget* parent);
[[nodiscard]] CardReportView* creditSalesReport(state::ProviderContainer& container, QWidget* parent);
[[nodiscard]] CardReportView* stockReport(state::ProviderContainer& container, QWidget* parent);
[[nodiscard]] CardReportView* debtsReport(state::ProviderContainer& container, QWidget* parent);
[[nodiscard]] CardReportView* expensesReport(state::ProviderContainer& container, QWidget* parent);

}  // namespace reportviews
