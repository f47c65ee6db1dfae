// The overview, sales, credit and stock reports.
#include "features/reports/services/report_frame.h"
#include "features/reports/services/report_pdf_service.h"

#include <algorithm>

using namespace reportframe;
using documents::Align;
using documents::gap;

namespace {

// Adds the lines' own amounts, paid or not; an empty list gives 0.
double sumOf(const QList<SaleEntry>& lines) {
  double total = 0;
  for (const SaleEntry& line : lines) total += line.amount();
  return total;
}

// Only an empty name becomes a dash. A name made of spaces is printed as it is.
QString buyer(const SaleEntry& line) { return line.personName.isEmpty() ? QStringLiteral("—") : line.personName; }

// What a credit line's customer still owes: the customer's whole debt when the line's
// customer id or buyer name finds the customer, else nothing for a paid line and the
// line's own amount for an unpaid one.
double debtForEntry(const SaleEntry& line, const ReportPdfService::DebtMap& byId,
                    const ReportPdfService::DebtMap& byName) {
  // The id is tried first, as two customers may share a name. A match ends the search even when
  // the debt found is 0, which is why this tests for the entry and not for its value.
  if (const auto found = byId.constFind(line.customerId.trimmed()); found != byId.constEnd()) return *found;
  // The name is trimmed and lower-cased before the lookup, so the map's keys must be in that form
  // too: " Jane Doe " finds "jane doe" but would miss a key "Jane Doe".
  if (const auto found = byName.constFind(line.personName.trimmed().toLower()); found != byName.constEnd()) {
    return *found;
  }
  // Reached only when neither map knows the customer. An unpaid line of 350 then counts as 350
  // owed, a paid one as 0.
  return line.paymentStatus ? 0 : line.amount();
}

// The customer's whole debt decides, not the single line. A customer who still owes 100 gets
// "Unpaid" on each of their credit lines, even on one whose own payment status says paid.
NodePtr creditBadge(Cells& cells, const SaleEntry& line, const ReportPdfService::DebtMap& byId,
                    const ReportPdfService::DebtMap& byName) {
  return debtForEntry(line, byId, byName) > 0 ? cells.badge(QStringLiteral("Unpaid"), kError)
                                              : cells.badge(QStringLiteral("Paid"), kSecondary);
}

// Draws on separate sources: revenue from the two lists of sale entries, profit from the local
// sales, and unpaid credit from the caller.
QByteArray overview(const QList<SaleEntry>& cashSales, const QList<SaleEntry>& creditSales,
                    const QList<Expense>& expenses, const QString& subtitle, const QList<Sale>& localSales,
                    double outstandingCredit, const QList<StockInEntry>& stockIn, const QDateTime& now) {
  const double cash = sumOf(cashSales);
  const double credit = sumOf(creditSales);
  const double total = cash + credit;
  // Taken as given, not derived from the payment status of the credit lines, so it can be larger
  // than their sum.
  const double unpaid = outstandingCredit;
  double spent = 0;
  for (const Expense& e : expenses) spent += e.amount;
  double profit = 0;
  // Each sale's total less its cost. Expenses are not taken off here; they enter the net position
  // below.
  for (const Sale& s : localSales) profit += s.total - s.totalCost();
  // Received quantities at their buying prices.
  double stockValue = 0;
  for (const StockInEntry& s : stockIn) stockValue += s.buyingPrice * static_cast<double>(s.quantity);
  const qint64 transactions = cashSales.size() + creditSales.size();
  const double paidCredit = credit - unpaid;  // not held at 0: customers may owe more than the report's credit
  // With cash 600, credit 400, unpaid 150 and expenses 300, the total is 1,000, the paid credit
  // 250 and the net position 550.
  const double net = total - unpaid - spent;

  // The cash, paid and unpaid rows always add up to the revenue, because paid is credit less
  // unpaid: 600, 250 and 150 of 1,000 are 60%, 25% and 15%. If 500 were unpaid on a credit of 400,
  // the paid row would be -100 and the sum would still hold. Expenses and the net position are not
  // parts of revenue, so they show a dash.
  const std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Total Revenue"), c(total), kPrimary},
                  {QStringLiteral("Cash Sales"), c(cash), kSecondary},
                  {QStringLiteral("Credit Sales"), c(credit), kWarning},
                  {QStringLiteral("Unpaid Credit"), c(unpaid), kError}}),
      gap(8),
      summaryRow({{QStringLiteral("Total Expenses"), c(spent), kError},
                  {QStringLiteral("Est. Profit"), c(profit), profit >= 0 ? kSecondary : kError},
                  {QStringLiteral("Stock Value"), c(stockValue), kPrimary},
                  {QStringLiteral("Total Txns"), n(transactions), kTextDark}}),
      sectionTitle(QStringLiteral("Revenue Breakdown")),
      table({{QStringLiteral("Category"), 3.5, Align::left},
             {QStringLiteral("Amount"), 2.0, Align::right},
             {QStringLiteral("Share of Revenue"), 1.5, Align::right}},
            {{cell(QStringLiteral("Cash Sales")), bold(c(cash)), cell(share(cash, total))},
             {cell(QStringLiteral("Credit Sales (paid)")), bold(c(paidCredit)), cell(share(paidCredit, total))},
             {cell(QStringLiteral("Credit Sales (unpaid)")), bold(c(unpaid), kError), cell(share(unpaid, total))},
             {cell(QStringLiteral("Operating Expenses")), bold(c(spent), kError), cell(QStringLiteral("—"))},
             {bold(QStringLiteral("Net Position")), bold(c(net), net >= 0 ? kSecondary : kError),
              cell(QStringLiteral("—"))}}),
  };
  return render(QStringLiteral("Business Overview"), subtitle, now, body);
}

QByteArray sales(const QList<SaleEntry>& cashSales, const QList<SaleEntry>& creditSales,
                 const ReportPdfService::DebtMap& byId, const ReportPdfService::DebtMap& byName,
                 const QString& subtitle, double outstandingCredit, const QDateTime& now) {
  // The cash lines are put first and the sort is stable, so among lines of the same date value
  // cash stays ahead of credit, each in its list's order.
  QList<SaleEntry> lines = cashSales + creditSales;
  std::stable_sort(lines.begin(), lines.end(), [](const SaleEntry& a, const SaleEntry& b) { return a.date > b.date; });
  // The cards go by the list a line came in, while the rows below read isCashSale. The two agree
  // only if the caller splits the lists by that same flag.
  const double cash = sumOf(cashSales);
  const double credit = sumOf(creditSales);

  // One object serves the whole table; a new one for each row would share nothing. Text, style and
  // colour together identify a node, so a regular and a bold "KSh 500.00" remain two nodes.
  Cells cells;
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(lines.size());
  for (const SaleEntry& line : lines) {
    // The cells must follow the order of the table's columns below. A cash line is "Paid" without
    // a debt lookup, so a buyer's open credit does not mark their cash purchases as unpaid.
    rows.push_back(
        {cells.cell(d(line.date)), cells.cell(line.name), cells.cell(buyer(line)),
         cells.cell(line.isCashSale ? QStringLiteral("Cash") : QStringLiteral("Credit")), cells.cell(n(line.quantity)),
         cells.cell(c(line.unitPrice)), cells.bold(c(line.amount())),
         line.isCashSale ? cells.badge(QStringLiteral("Paid"), kSecondary) : creditBadge(cells, line, byId, byName)});
  }
  // Unpaid Credit is the caller's figure, not the sum of the rows marked "Unpaid", and the two can
  // differ.
  const std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Total Sales"), c(cash + credit), kPrimary},
                  {QStringLiteral("Cash Sales"), c(cash), kSecondary},
                  {QStringLiteral("Credit Sales"), c(credit), kWarning},
                  {QStringLiteral("Unpaid Credit"), c(outstandingCredit), kError}}),
      sectionTitle(QStringLiteral("All Sales (%1 records)").arg(lines.size())),
      table({{QStringLiteral("Date"), 1.5, Align::left},
             {QStringLiteral("Product"), 2.2, Align::left},
             {QStringLiteral("Customer"), 1.8, Align::left},
             {QStringLiteral("Type"), 0.7, Align::center},
             {QStringLiteral("Qty"), 0.5, Align::center},
             {QStringLiteral("Unit Price"), 1.3, Align::right},
             {QStringLiteral("Total"), 1.3, Align::right},
             {QStringLiteral("Status"), 1.0, Align::center}},
            std::move(rows)),
  };
  return render(QStringLiteral("Sales Report"), subtitle, now, body);
}

// The rows keep the order of the list passed in; unlike sales(), nothing is sorted here.
QByteArray credit(const QList<SaleEntry>& creditSales, const ReportPdfService::DebtMap& byId,
                  const ReportPdfService::DebtMap& byName, const QString& subtitle, double outstandingCredit,
                  const QDateTime& now) {
  const double total = sumOf(creditSales);
  // The Unpaid card shows this figure unclamped. With a total of 1,000 and 1,200 owed, the cards
  // read 0 paid and 1,200 unpaid.
  const double unpaid = outstandingCredit;
  // Held between 0 and the total; a negative total (negative prices) leaves no such
  // range, and then nothing counts as paid.
  const double paid = std::max(0.0, std::min(total - unpaid, total));
  // The check avoids dividing by 0 when there are no credit sales. A total of 1,000 with 250 owed
  // gives 750 paid and a rate of 75.0%; if 1,200 is owed, the rate is 0.0%.
  const double recovery = total > 0 ? paid / total * 100 : 0;

  Cells cells;
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(creditSales.size());
  for (const SaleEntry& line : creditSales) {
    rows.push_back({cells.cell(d(line.date)), cells.cell(line.name), cells.cell(buyer(line)),
                    cells.cell(n(line.quantity)), cells.cell(c(line.unitPrice)), cells.bold(c(line.amount())),
                    creditBadge(cells, line, byId, byName)});
  }
  // The rate's colour depends on whether anything is owed, not on the rate itself.
  const std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Total Credit"), c(total), kPrimary},
                  {QStringLiteral("Paid"), c(paid), kSecondary},
                  {QStringLiteral("Unpaid"), c(unpaid), kError},
                  {QStringLiteral("Recovery Rate"), QString::number(recovery, 'f', 1) + QStringLiteral("%"),
                   unpaid > 0 ? kWarning : kSecondary}}),
      sectionTitle(QStringLiteral("Credit Sales (%1 records)").arg(creditSales.size())),
      table({{QStringLiteral("Date"), 1.5, Align::left},
             {QStringLiteral("Product"), 2.2, Align::left},
             {QStringLiteral("Customer"), 2.0, Align::left},
             {QStringLiteral("Qty"), 0.6, Align::center},
             {QStringLiteral("Unit Price"), 1.3, Align::right},
             {QStringLiteral("Total"), 1.3, Align::right},
             {QStringLiteral("Status"), 1.0, Align::center}},
            std::move(rows)),
  };
  return render(QStringLiteral("Credit Report"), subtitle, now, body);
}

// Works for received and issued stock, so both entry types must offer the fields read here under
// the same names. The flag selects the price that values a line and the heading of the last
// column.
template <class Line>
NodePtr stockTable(const QList<Line>& lines, bool received) {
  Cells cells;
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(lines.size());
  for (const Line& line : lines) {
    const double quantity = static_cast<double>(line.quantity);
    // Received stock is valued at what it cost, issued stock at what it sold for: 10 units bought
    // at 80 and sold at 100 give 800 in the first table and 1,000 in the second.
    const double value = (received ? line.buyingPrice : line.unitPrice) * quantity;
    // An entry without a unit is shown in pieces. Both prices are printed whichever one made the
    // value.
    rows.push_back({cells.cell(d(line.date)), cells.cell(line.name),
                    cells.cell(line.measuringUnit.isEmpty() ? QStringLiteral("pcs") : line.measuringUnit),
                    cells.cell(n(line.quantity)), cells.cell(c(line.buyingPrice)), cells.cell(c(line.unitPrice)),
                    cells.bold(c(value))});
  }
  // The last heading depends on the same flag as the value above; changing one without the other
  // would mislabel the column.
  return table({{QStringLiteral("Date"), 1.5, Align::left},
                {QStringLiteral("Product"), 2.4, Align::left},
                {QStringLiteral("Unit"), 0.8, Align::center},
                {QStringLiteral("Qty"), 0.6, Align::center},
                {QStringLiteral("Buy Price"), 1.3, Align::right},
                {QStringLiteral("Sell Price"), 1.3, Align::right},
                {received ? QStringLiteral("Value") : QStringLiteral("Revenue"), 1.3, Align::right}},
               std::move(rows));
}

QByteArray stock(const QString& subtitle, const QList<StockInEntry>& stockIn, const QList<StockOutEntry>& stockOut,
                 const QDateTime& now) {
  // Units are added across all products whatever their measuring unit, so 5 kg and 3 pcs make 8.
  qint64 unitsIn = 0;
  qint64 unitsOut = 0;
  double valueIn = 0;
  double valueOut = 0;
  // Uses the same price as the rows of the matching table, buying for stock in and selling for
  // stock out, so each value card equals the sum of its table's last column.
  for (const StockInEntry& s : stockIn) {
    unitsIn += s.quantity;
    valueIn += s.buyingPrice * static_cast<double>(s.quantity);
  }
  for (const StockOutEntry& s : stockOut) {
    unitsOut += s.quantity;
    valueOut += s.unitPrice * static_cast<double>(s.quantity);
  }
  const std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Stock In (units)"), n(unitsIn), kSecondary},
                  {QStringLiteral("Stock In Value"), c(valueIn), kSecondary},
                  {QStringLiteral("Stock Out (units)"), n(unitsOut), kWarning},
                  {QStringLiteral("Stock Out Value"), c(valueOut), kWarning}}),
      sectionTitle(QStringLiteral("Stock In (%1 entries)").arg(stockIn.size())),
      stockTable(stockIn, true),
      sectionTitle(QStringLiteral("Stock Out (%1 entries)").arg(stockOut.size())),
      stockTable(stockOut, false),
  };
  return render(QStringLiteral("Stock Report"), subtitle, now, body);
}

}  // namespace

QCoro::Task<QByteArray> ReportPdfService::buildOverviewReport(QList<SaleEntry> cashSales, QList<SaleEntry> creditSales,
                                                              QList<Expense> expenses, QString groupName,
                                                              QString groupRole, QList<Sale> localSales,
                                                              double outstandingCredit, QList<StockInEntry> stockIn) {
  // The lambda copies the lists and figures it names, because it runs on a worker after the
  // parameters are gone. The subtitle is put together here, before the work is handed over.
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return overview(cashSales, creditSales, expenses, subtitle, localSales, outstandingCredit, stockIn, now);
  });
}

// Both maps give a customer's whole debt. Their keys must match what debtForEntry() looks up:
// trimmed ids in one, trimmed lower-case names in the other.
QCoro::Task<QByteArray> ReportPdfService::buildSalesReport(QList<SaleEntry> cashSales, QList<SaleEntry> creditSales,
                                                           DebtMap customerDebtById, DebtMap customerDebtByName,
                                                           QString groupName, QString groupRole,
                                                           double outstandingCredit) {
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return sales(cashSales, creditSales, customerDebtById, customerDebtByName, subtitle, outstandingCredit, now);
  });
}

// The same two maps and the same key forms as for the sales report, so a credit line gets the same
// badge in both documents.
QCoro::Task<QByteArray> ReportPdfService::buildCreditReport(QList<SaleEntry> creditSales, DebtMap customerDebtById,
                                                            DebtMap customerDebtByName, QString groupName,
                                                            QString groupRole, double outstandingCredit) {
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return credit(creditSales, customerDebtById, customerDebtByName, subtitle, outstandingCredit, now);
  });
}

QCoro::Task<QByteArray> ReportPdfService::buildStockReport(QString groupName, QString groupRole,
                                                           QList<StockInEntry> stockIn, QList<StockOutEntry> stockOut) {
  // Either list may be empty; its section then keeps its heading with "(0 entries)" and shows the
  // box for missing data.
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return stock(subtitle, stockIn, stockOut, now);
  });
}
