/*
 * Shows one customer's statement: the outstanding balance, the lines of sales and payments, and a
 * button that opens the print preview. render() finds the customer by id, sets the header and
 * passes the lines to StatementListModel, whose roles StatementLineDelegate reads to paint each
 * row. It runs once at the end of the constructor and again when one of the watched providers
 * changes. It also leaves the name, lines and balance in members, from which the print button
 * takes them, so the preview matches what was last rendered.
 */
#include "features/customers/presentation/screens/statement_screen.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/services/printing_service.h"
#include "core/utils/app_navigator.h"
#include "core/utils/formatters.h"
#include "features/customers/providers/customer_payments_provider.h"
#include "features/customers/providers/customer_rules.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/providers/sales_provider.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/list_preset.h"
#include "shared/widgets/padded_list_view.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>

// The statement's lines as a model, in the order shown.
class StatementListModel : public QAbstractListModel {
 public:
  // The values start above Qt::UserRole to stay clear of Qt's own roles. The delegate asks for
  // them by number; roleNames() gives the same ones names.
  enum Role { DescriptionRole = Qt::UserRole + 1, DateTextRole, AmountTextRole, TypeRole };

  using QAbstractListModel::QAbstractListModel;

  // Replaces the whole list in one reset, so the caller need not work out which lines changed. The
  // view drops the indexes it held for the old lines.
  void setLines(QList<StatementEntry> lines) {
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
  }
  // A valid parent is a line, and lines have no children; answering 0 there keeps the model a flat
  // list.
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    // Turns away invalid indexes, rows out of range and indexes of another model, so that the at()
    // below stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const StatementEntry& e = m_lines.at(index.row());
    switch (role) {
      case Qt::DisplayRole:
      case DescriptionRole: return e.description;
      case DateTextRole: return Formatters::date(e.date);
      // The sign is dropped: -2500 and 2500 give the same text. What tells a payment from a sale
      // is the type, which the delegate turns into colour and icon.
      case AmountTextRole: return Formatters::currency(std::abs(e.amount));
      case TypeRole: return e.type;
      default: return {};
    }
  }
  QHash<int, QByteArray> roleNames() const override {
    return {{DescriptionRole, "description"}, {DateTextRole, "dateText"}, {AmountTextRole, "amountText"}, {TypeRole, "type"}};
  }

 private:
  QList<StatementEntry> m_lines;
};

namespace {

// The paint code places everything around the row's middle. With the top at 0 the centre is at 31,
// and the square and both texts lie between 11 and 50, so a change of this height needs a look at
// those offsets.
constexpr int kRowHeight = 64;

// A line: the tinted square with its icon, the description over the date, the amount
// without its sign; a thin divider under every line.
class StatementLineDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    // An option without a width gets 320 instead, so the hint is never an empty size.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, kRowHeight);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const ThemeColors& colors = AppTheme::current().colors();
    // Has to match the type text of the entries exactly. Any other type is drawn as a sale, in
    // blue with the receipt icon.
    const bool payment = index.data(StatementListModel::TypeRole).toString() == QLatin1String("Payment");
    const QColor tone = payment ? AppColors::green : AppColors::brandBlue;
    const QRect r = option.rect;
    // The view uses one painter for all its rows, so the font, pen and render hint set below are
    // put back by restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRect square(r.left() + 4, r.center().y() - 20, 40, 40);
    QColor tint = tone;
    tint.setAlphaF(0.12);
    QPainterPath path;
    path.addRoundedRect(QRectF(square), 10, 10);
    painter->fillPath(path, tint);
    // The inset of 10 on each side leaves a 20 by 20 icon in the 40 by 40 square.
    AppIcons::line(payment ? LineIcon::MoneyRecive : LineIcon::Receipt2)
        .paint(painter, QRectF(square).adjusted(10, 10, -10, -10), tone);

    const int amountWidth = 130;
    // The amount keeps a fixed width at the right and the texts get what remains. In a row 360
    // wide from 0, right() is 359, so the amount starts at 225; the square ends at 43, the texts
    // start at 56 and are 225 - 8 - 56 = 161 wide.
    const QRect amount(r.right() - 4 - amountWidth, r.top(), amountWidth, r.height());
    const QFont amountFont = AppFonts::sized(option.font, 15, QFont::Bold);
    painter->setFont(amountFont);
    painter->setPen(payment ? AppColors::green : colors.text);
    painter->drawText(amount, Qt::AlignRight | Qt::AlignVCenter,
                      QFontMetrics(amountFont).elidedText(index.data(StatementListModel::AmountTextRole).toString(),
                                                          Qt::ElideLeft, amountWidth));

    const int left = square.right() + 13;
    // In a very narrow row the difference goes below zero, for example 15 - 8 - 56 = -49 at a
    // width of 150; the texts then get no width instead of a negative one.
    const int width = std::max(0, amount.left() - 8 - left);
    const QFont titleFont = AppFonts::sized(option.font, 14, QFont::Bold);
    painter->setFont(titleFont);
    painter->setPen(colors.text);
    painter->drawText(QRect(left, r.center().y() - 20, width, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(titleFont).elidedText(index.data(StatementListModel::DescriptionRole).toString(),
                                                         Qt::ElideRight, width));
    painter->setFont(AppFonts::sized(option.font, 12, QFont::Normal));
    painter->setPen(colors.mutedText);
    painter->drawText(QRect(left, r.center().y() + 2, width, 18), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(StatementListModel::DateTextRole).toString());

    // The last row draws no line, as no row follows it.
    if (index.row() + 1 < index.model()->rowCount()) {
      painter->setPen(QPen(colors.outline, 1));
      // The half pixel centres the one-pixel pen on the row's last pixel line: with a bottom of 63
      // it covers 63 to 64. On a whole number, antialiasing would spread it over two lines at half
      // strength.
      painter->drawLine(QPointF(r.left(), r.bottom() + 0.5), QPointF(r.right(), r.bottom() + 0.5));
    }
    painter->restore();
  }
};

}  // namespace

// Makes all widgets first, with empty texts, then subscribes and calls render(), which uses nearly
// every one of them.
StatementScreen::StatementScreen(state::ProviderContainer& container, QString customerId, StatementType type,
                                 QWidget* parent)
    : QWidget(parent), m_container(container), m_customerId(std::move(customerId)), m_type(type) {
  setObjectName(QStringLiteral("statementScreen"));
  setAutoFillBackground(true);
  auto* page = ui::column(0, this);

  auto* bar = new QFrame;
  bar->setProperty("surface", true);
  auto* barRow = ui::row(ui::kGap, bar);
  barRow->setContentsMargins(ui::margins(ui::kGap));
  auto* back = ui::iconButton(AppIcons::line(LineIcon::ArrowLeft2), QStringLiteral("Back"),
                              QStringLiteral("statementBackButton"));
  barRow->addWidget(back);
  m_title = ui::label(QString(), ui::Text::Title);
  m_title->setObjectName(QStringLiteral("statementTitle"));
  barRow->addWidget(m_title, 1);
  m_print = ui::iconButton(AppIcons::line(LineIcon::Printer), QStringLiteral("Print"),
                           QStringLiteral("printStatementButton"));
  barRow->addWidget(m_print);
  // The members are read at the click, not when the button is made. render() hides the button
  // while there is no customer, so an empty statement without a name cannot be printed from here.
  connect(m_print, &QToolButton::clicked, this, [this] {
    PrintingService::showStatementPreview(this, m_container, m_customerName, m_lines,
                                          m_container.read(settingsProvider).state(), m_balance);
  });
  page->addWidget(bar);

  m_header = new TintedBox(AppColors::green);
  m_header->setObjectName(QStringLiteral("statementHeader"));
  auto* headerRow = ui::row(ui::kGap, m_header);
  headerRow->setContentsMargins(ui::margins(ui::kGapXLarge, ui::kGapLarge));
  auto* headerTexts = ui::column(ui::kGapSmall);
  headerTexts->addWidget(ui::label(QStringLiteral("Outstanding Balance"), ui::Text::Caption));
  m_balanceLabel = ui::label(QString(), ui::Text::Headline);
  m_balanceLabel->setObjectName(QStringLiteral("statementBalance"));
  headerTexts->addWidget(m_balanceLabel);
  headerRow->addLayout(headerTexts, 1);
  m_pill = ui::label(QString(), ui::Text::Overline);
  m_pill->setObjectName(QStringLiteral("statementPill"));
  m_pill->setAlignment(Qt::AlignCenter);
  // Keeps the pill from shrinking below this size when its text goes from "CLEARED" to "DUE".
  m_pill->setMinimumWidth(88);
  m_pill->setMinimumHeight(28);
  headerRow->addWidget(m_pill, 0, Qt::AlignVCenter);
  auto* headerHolder = ui::column(0);
  headerHolder->setContentsMargins(ui::kGapLarge, ui::kGapLarge, ui::kGapLarge, ui::kGap);
  headerHolder->addWidget(m_header);
  page->addLayout(headerHolder);

  m_stack = new QStackedWidget;
  m_list = new PaddedListView;
  m_list->setObjectName(QStringLiteral("statementList"));
  presetList(m_list, {.followsHover = false});
  m_list->setPadding(QMargins(ui::kGapLarge, 0, ui::kGapLarge, ui::kGapLarge));
  m_model = new StatementListModel(this);
  m_list->setModel(m_model);
  m_list->setItemDelegate(new StatementLineDelegate(m_list));
  // The list is page 0 and the empty holder page 1; render() relies on both numbers and on the
  // holder having a vertical box layout.
  m_stack->addWidget(m_list);
  auto* emptyHolder = new QWidget;
  auto* emptyCol = ui::column(0, emptyHolder);
  auto* empty = new EmptyState(LineIcon::DocumentText, QStringLiteral("No transactions found"),
                               QStringLiteral("All sales and payments will appear here"));
  empty->setObjectName(QStringLiteral("statementEmpty"));
  emptyCol->addWidget(empty, 0, Qt::AlignTop | Qt::AlignHCenter);
  emptyCol->addStretch(1);
  m_stack->addWidget(emptyHolder);
  page->addWidget(m_stack, 1);

  QPointer<StatementScreen> self(this);
  connect(back, &QToolButton::clicked, this, [self] {
    if (!self) return;
    // Outside a navigator the button does nothing.
    if (auto* nav = AppNavigator::of(self)) nav->popPage(self);
  });

  // The generic parameter lets one callback serve four notifiers of different types; render()
  // reads what it needs from the container itself.
  const auto rerender = [this](auto&) { render(); };
  m_subscriptions.push_back(m_container.listen(customersProvider, rerender, false));
  m_subscriptions.push_back(m_container.listen(salesProvider, rerender, false));
  m_subscriptions.push_back(m_container.listen(customerPaymentsProvider, rerender, false));
  m_subscriptions.push_back(m_container.listen(settingsProvider, rerender, false));
  render();
}

void StatementScreen::render() {
  const QList<Customer>& all = m_container.read(customersProvider).state();
  // Points into the provider's own list, so it is good only within this call and must not be kept.
  const Customer* customer = nullptr;
  for (const Customer& c : all)
    if (c.id == m_customerId) customer = &c;

  // A customer who left the list (deleted, or dropped by a fetch) keeps an empty page
  // that says so, rather than a statement of somebody else's figures.
  if (!customer) {
    m_title->setText(QStringLiteral("Statement"));
    m_customerName.clear();
    m_print->hide();
    // The name, lines and balance are emptied along with the view, so nothing of the former
    // customer stays behind in the members that printing uses.
    m_lines.clear();
    m_balance = 0;
    m_header->hide();
    m_model->setLines({});
    // Page 1 serves two cases: a customer without entries, and no customer at all. Here its usual
    // message is hidden and another label takes its place.
    if (auto* empty = findChild<EmptyState*>(QStringLiteral("statementEmpty"))) empty->hide();
    m_stack->setCurrentIndex(1);
    // render() can run many times while the customer is gone; looking the label up by name keeps
    // it to a single one.
    if (!findChild<QLabel*>(QStringLiteral("statementMissing"))) {
      auto* missing = ui::label(QStringLiteral("This customer is no longer in the list"), ui::Text::Body, ui::Tone::Muted);
      missing->setObjectName(QStringLiteral("statementMissing"));
      missing->setAlignment(Qt::AlignCenter);
      static_cast<QVBoxLayout*>(m_stack->widget(1)->layout())->insertWidget(0, missing);
    }
    return;
  }
  // Undoes the branch above for a customer who is in the list again. In the usual case there is no
  // such label and nothing happens.
  if (auto* missing = findChild<QLabel*>(QStringLiteral("statementMissing"))) missing->deleteLater();
  if (auto* empty = findChild<EmptyState*>(QStringLiteral("statementEmpty"))) empty->show();
  m_header->show();
  m_print->show();

  m_customerName = customer->name;
  m_title->setText(customer->name + QStringLiteral(" - Statement"));
  m_balance = customer->totalDebt;
  // A balance below zero counts as cleared too: 0 and -500 both give a green "CLEARED", 500 a red
  // "DUE".
  const bool cleared = m_balance <= 0;
  m_balanceLabel->setText(Formatters::currency(m_balance));
  ui::setTone(m_balanceLabel, cleared ? ui::Tone::Success : ui::Tone::Error);
  m_pill->setText(cleared ? QStringLiteral("CLEARED") : QStringLiteral("DUE"));
  const QColor tone = cleared ? AppColors::green : AppColors::red;
  // A style sheet rule on a dynamic property takes effect only after a repolish, which is done
  // just when the value changes. At the first render the property is unset and equals neither true
  // nor false, so the pill is polished then as well.
  if (m_pill->property("due") != QVariant(!cleared)) {
    m_pill->setProperty("due", !cleared);
    ui::repolish(m_pill);
  }
  m_header->setColor(tone);

  m_lines = customers::statementEntries(m_customerId, m_container.read(salesProvider).state(),
                                        m_container.read(customerPaymentsProvider));
  // QList shares its data, so keeping the lines here for printing and giving them to the model
  // does not copy the entries.
  m_model->setLines(m_lines);
  m_stack->setCurrentIndex(m_lines.isEmpty() ? 1 : 0);
}
