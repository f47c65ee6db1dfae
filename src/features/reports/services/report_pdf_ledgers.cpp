// The debts, expenses, income and profit-and-loss reports.
#include "features/reports/services/report_frame.h"
#include "features/reports/services/report_pdf_service.h"

#include <QHash>

#include <algorithm>

using namespace reportframe;
using documents::Align;

namespace {

// One money-in or money-out entry, whichever list it came from.
struct LedgerLine {
  // The ledger's rows are sorted by this value, newest first.
  QDateTime date;
  QString description;
  // Kept exactly as stored, so "Rent" and "rent" end up as two groups.
  QString group;  // the expense category or the income source
  PaymentMethod method;
  // Added as it stands. Nothing in the line says whether the money came in or went out, so one
  // vector must hold expenses or incomes, not a mix.
  double amount;
};

struct GroupTotal {
  QString name;
  double total;
};

// The totals per group, names compared as they are, largest first.
std::vector<GroupTotal> totalsByGroup(const std::vector<LedgerLine>& lines) {
  // Filled in order of first appearance. The hash beside it holds positions rather than pointers,
  // because a push_back may move the elements.
  std::vector<GroupTotal> totals;
  QHash<QString, size_t> index;
  for (const LedgerLine& line : lines) {
    const auto found = index.constFind(line.group);
    if (found == index.constEnd()) {
      // The size is read before the push, when it equals the position the new total is about to
      // take. With the two lines swapped, the index would point one past it.
      index.insert(line.group, totals.size());
      totals.push_back({line.group, line.amount});
    } else {
      totals[*found].total += line.amount;
    }
  }
  // Stable, so groups with equal totals keep the order of their first entry. Rent 500, Food 200,
  // Rent 100, Fuel 200 gives Rent 600, Food 200, Fuel 200.
  std::stable_sort(totals.begin(), totals.end(), [](const GroupTotal& a, const GroupTotal& b) { return a.total > b.total; });
  return totals;
}

// The braces fill LedgerLine by position. Description and category are both strings, so a changed
// field order would still compile and put the texts in the wrong columns.
std::vector<LedgerLine> linesOf(const QList<Expense>& expenses) {
  std::vector<LedgerLine> lines;
  lines.reserve(expenses.size());
  for (const Expense& e : expenses) lines.push_back({e.date, e.description, e.category, e.paymentMethod, e.amount});
  return lines;
}

// The source takes the place the category has for an expense, which lets ledger() and
// totalsByGroup() treat both lists alike.
std::vector<LedgerLine> linesOf(const QList<Income>& incomes) {
  std::vector<LedgerLine> lines;
  lines.reserve(incomes.size());
  for (const Income& i : incomes) lines.push_back({i.date, i.description, i.source, i.paymentMethod, i.amount});
  return lines;
}

// Gives 0 for an empty list. A negative amount lowers the total.
double sumOf(const std::vector<LedgerLine>& lines) {
  double total = 0;
  for (const LedgerLine& line : lines) total += line.amount;
  return total;
}

// The words that tell the expenses report from the income report.
struct LedgerWords {
  // The callers fill these fields by position and nearly all are strings, so a field moved or
  // inserted here needs the same change in both build functions below.
  QString title;
  QString totalLabel;
  // Colours the total's card and also the amount in each entry row.
  QColor totalColor;
  QString groupsLabel;  // "Categories"
  QString topLabel;     // "Top Category"
  QString entries;      // "Expenses"
  QString groupColumn;  // "Category"
  QString byGroup;      // "By Category"
};

// Takes the lines by value because it sorts them in place.
QByteArray ledger(std::vector<LedgerLine> lines, const LedgerWords& words, const QString& subtitle,
                  const QDateTime& now) {
  const double total = sumOf(lines);
  // Grouped before the lines are sorted by date: equal group totals then follow the order of the
  // caller's list. Moving the sort up could change which of two tied groups is named as the top
  // one.
  const std::vector<GroupTotal> groups = totalsByGroup(lines);
  std::stable_sort(lines.begin(), lines.end(), [](const LedgerLine& a, const LedgerLine& b) { return a.date > b.date; });

  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(lines.size());
  for (const LedgerLine& line : lines) {
    rows.push_back({cell(dDt(line.date)), cell(line.description), cell(line.group),
                    cell(paymentMethodName(line.method).toUpper()), bold(c(line.amount), words.totalColor)});
  }
  // The groups are already ordered, so the first is the one with the largest sum, not the one with
  // the most entries. Without entries there is no first group, and a dash stands in.
  std::vector<NodePtr> body{
      summaryRow({{words.totalLabel, c(total), words.totalColor},
                  {QStringLiteral("# Entries"), QString::number(lines.size()), kPrimary},
                  {words.groupsLabel, QString::number(groups.size()), kPrimary},
                  {words.topLabel, groups.empty() ? QStringLiteral("—") : groups.front().name, kWarning}}),
      sectionTitle(QStringLiteral("%1 (%2 entries)").arg(words.entries).arg(lines.size())),
      table({{QStringLiteral("Date"), 1.5, Align::left},
             {QStringLiteral("Description"), 2.8, Align::left},
             {words.groupColumn, 1.5, Align::left},
             {QStringLiteral("Payment"), 1.4, Align::center},
             {QStringLiteral("Amount"), 1.2, Align::right}},
            std::move(rows)),
  };
  // Without entries there are no groups either. The table above then shows its "No data available"
  // box, and the second section is left out rather than repeating it.
  if (!groups.empty()) {
    std::vector<std::vector<NodePtr>> groupRows;
    // Each share is rounded by itself, so the column need not add up to 100: three equal groups
    // show 33.3% each.
    for (const GroupTotal& g : groups) groupRows.push_back({cell(g.name), bold(c(g.total)), cell(share(g.total, total))});
    body.push_back(sectionTitle(words.byGroup));
    body.push_back(table({{words.groupColumn, 4.0, Align::left},
                          {QStringLiteral("Amount"), 2.0, Align::right},
                          {QStringLiteral("Share"), 1.0, Align::right}},
                         std::move(groupRows)));
  }
  return render(words.title, subtitle, now, body);
}

QByteArray debts(const QList<Customer>& customers, const QString& subtitle, const QDateTime& now) {
  QList<Customer> debtors;
  for (const Customer& customer : customers) {
    // Customers at or below 0 are dropped before anything is counted, so a negative balance
    // neither lowers the total nor enters the average.
    if (customer.totalDebt > 0) debtors.append(customer);
  }
  std::stable_sort(debtors.begin(), debtors.end(),
                   [](const Customer& a, const Customer& b) { return a.totalDebt > b.totalDebt; });
  double total = 0;
  qsizetype overLimit = 0;
  std::vector<std::vector<NodePtr>> rows;
  rows.reserve(debtors.size());
  for (const Customer& customer : debtors) {
    total += customer.totalDebt;
    // Strictly above: a debt of 5,000 on a limit of 5,000 is still OK with 0 available in green,
    // while 5,200 is over with -200 in red. With a limit of 0, every debtor is over.
    const bool over = customer.totalDebt > customer.creditLimit;
    if (over) ++overLimit;
    const double available = customer.creditLimit - customer.totalDebt;
    rows.push_back({cell(customer.name), cell(customer.phone), bold(c(customer.totalDebt), kError),
                    cell(c(customer.creditLimit)), cell(c(available), available >= 0 ? kSecondary : kError),
                    over ? badge(QStringLiteral("Over Limit"), kError) : badge(QStringLiteral("OK"), kSecondary)});
  }
  // The check avoids 0 / 0, which would put NaN on the card when nobody owes anything.
  const double average = debtors.isEmpty() ? 0 : total / static_cast<double>(debtors.size());
  const std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Total Outstanding"), c(total), kError},
                  {QStringLiteral("Debtors"), QString::number(debtors.size()), kPrimary},
                  {QStringLiteral("Over Credit Limit"), QString::number(overLimit), overLimit >= 1 ? kError : kSecondary},
                  {QStringLiteral("Avg Debt"), c(average), kWarning}}),
      sectionTitle(QStringLiteral("Outstanding Debts (%1 customers)").arg(debtors.size())),
      table({{QStringLiteral("Customer"), 2.2, Align::left},
             {QStringLiteral("Phone"), 1.4, Align::left},
             {QStringLiteral("Total Debt"), 1.5, Align::right},
             {QStringLiteral("Credit Limit"), 1.4, Align::right},
             {QStringLiteral("Available"), 1.4, Align::right},
             {QStringLiteral("Status"), 1.0, Align::center}},
            std::move(rows)),
  };
  return render(QStringLiteral("Debts Report"), subtitle, now, body);
}

// The brackets mark an amount the statement takes away. Callers pass the cost itself, not its
// negative.
QString inBrackets(double amount) { return QStringLiteral("(") + c(amount) + QStringLiteral(")"); }

// The figures come from the local sales, the expenses and the incomes. The group's sales arrive
// only as a count, which decides whether the closing note appears.
QByteArray profit(const QList<Expense>& expenses, const QString& subtitle, qsizetype groupSalesCount,
                  const QList<Income>& incomes, const QList<Sale>& localSales, const QDateTime& now) {
  double revenue = 0;
  double cost = 0;
  double discounts = 0;
  for (const Sale& s : localSales) {
    revenue += s.total;
    cost += s.totalCost();
    discounts += s.discount;
  }
  // The category rows and the expense total are both worked out from these lines, so the rows add
  // up to the total printed below them.
  const std::vector<LedgerLine> spent = linesOf(expenses);
  const double expenseTotal = sumOf(spent);
  double otherIncome = 0;
  for (const Income& i : incomes) otherIncome += i.amount;
  const double gross = revenue - cost;
  // Revenue 1,000, cost 600, expenses 250 and other income 50 give a gross of 400 and a net of
  // 200.
  const double net = gross - expenseTotal + otherIncome;
  const QColor grossColor = gross >= 0 ? kSecondary : kError;
  const QColor netColor = net >= 0 ? kSecondary : kError;

  // A section heading gets an empty second cell so that its row fills both columns. The leading
  // spaces indent the items under it.
  std::vector<std::vector<NodePtr>> rows{
      {bold(QStringLiteral("REVENUE"), kPrimary), cell(QString())},
      {cell(QStringLiteral("  Gross Revenue")), bold(c(revenue))},
      {cell(QStringLiteral("  Less: Discounts")), cell(inBrackets(discounts))},
      {bold(QStringLiteral("  Net Revenue")), bold(c(revenue - discounts))},
      {bold(QStringLiteral("COST OF GOODS SOLD"), kPrimary), cell(QString())},
      {cell(QStringLiteral("  Cost of Sales")), cell(inBrackets(cost))},
      {bold(QStringLiteral("GROSS PROFIT")), bold(c(gross), grossColor)},
      {bold(QStringLiteral("OPERATING EXPENSES"), kPrimary), cell(QString())},
  };
  // With no expenses this adds no rows, and the total row still follows with 0.
  for (const GroupTotal& g : totalsByGroup(spent)) {
    rows.push_back({cell(QStringLiteral("  ") + g.name), cell(inBrackets(g.total))});
  }
  rows.push_back({cell(QStringLiteral("  Total Expenses")), bold(inBrackets(expenseTotal), kError)});
  rows.push_back({cell(QStringLiteral("  Add: Other Income")), bold(c(otherIncome), kSecondary)});
  rows.push_back({bold(QStringLiteral("NET PROFIT / (LOSS)")), bold(c(net), netColor)});

  std::vector<NodePtr> body{
      summaryRow({{QStringLiteral("Total Revenue"), c(revenue), kPrimary},
                  {QStringLiteral("Gross Profit"), c(gross), grossColor},
                  {QStringLiteral("Total Expenses"), c(expenseTotal), kError},
                  {QStringLiteral("Net Profit"), c(net), netColor}}),
      sectionTitle(QStringLiteral("P&L Statement")),
      table({{QStringLiteral("Line Item"), 5.0, Align::left}, {QStringLiteral("Amount"), 2.0, Align::right}},
            std::move(rows)),
  };
  // Explains a statement with zero revenue when the group did record sales. A single local sale
  // suppresses the note, and so does a group without sales, as there would be no other report to
  // point to.
  if (localSales.isEmpty() && groupSalesCount > 0) {
    body.push_back(sectionTitle(QStringLiteral("Note")));
    body.push_back(note(QStringLiteral("Local POS sales data not available. The P&L above reflects only sales entered "
                                       "through this device. Group sales (%1 records) are available in the Sales "
                                       "Report.")
                            .arg(groupSalesCount)));
  }
  return render(QStringLiteral("Profit & Loss Statement"), subtitle, now, body);
}

}  // namespace

QCoro::Task<QByteArray> ReportPdfService::buildDebtsReport(QList<Customer> customers, QString groupName,
                                                           QString groupRole) {
  // The layout runs on a worker after this function has returned, so the lambda must own copies of
  // what it uses. Capturing the parameters by reference would leave it reading destroyed objects.
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return debts(customers, subtitle, now);
  });
}

QCoro::Task<QByteArray> ReportPdfService::buildExpensesReport(QList<Expense> expenses, QString groupName,
                                                              QString groupRole) {
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    // Red for money going out; the income report passes green in the same position.
    return ledger(linesOf(expenses),
                  {QStringLiteral("Expenses Report"), QStringLiteral("Total Expenses"), kError,
                   QStringLiteral("Categories"), QStringLiteral("Top Category"), QStringLiteral("Expenses"),
                   QStringLiteral("Category"), QStringLiteral("By Category")},
                  subtitle, now);
  });
}

QCoro::Task<QByteArray> ReportPdfService::buildIncomeReport(QString groupName, QString groupRole,
                                                            QList<Income> incomes) {
  return produce([=, subtitle = reportSubtitle(groupName, groupRole)](const QDateTime& now) {
    return ledger(linesOf(incomes),
                  {QStringLiteral("Income Report"), QStringLiteral("Total Income"), kSecondary,
                   QStringLiteral("Sources"), QStringLiteral("Top Source"), QStringLiteral("Income"),
                   QStringLiteral("Source"), QStringLiteral("By Source")},
                  subtitle, now);
  });
}

QCoro::Task<QByteArray> ReportPdfService::buildProfitReport(QList<Expense> expenses, QString groupName,
                                                            QString groupRole, QList<SaleEntry> groupSales,
                                                            QList<Income> incomes, QList<Sale> localSales) {
  // Only the size of the group's sales is captured, so the list itself is not carried to the
  // worker.
  return produce([=, subtitle = reportSubtitle(groupName, groupRole), count = groupSales.size()](const QDateTime& now) {
    return profit(expenses, subtitle, count, incomes, localSales, now);
  });
}
