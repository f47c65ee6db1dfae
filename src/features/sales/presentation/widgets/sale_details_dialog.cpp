/*
 * Lays out one sale as a column of labels and opens it in a dialog with two receipt buttons. The
 * constructor does all the building from its own copy of the sale and from one look at the outbox,
 * and nothing here updates the labels later, so a change to the sale shows only when the dialog is
 * opened again. The static show is the way in: it makes the content and the buttons, hands them to
 * the dialog and waits for it to close. The buttons lead to preview, which reads the group and the
 * settings afresh at each press.
 */
#include "features/sales/presentation/widgets/sale_details_dialog.h"

#include "core/providers/group_provider.h"
#include "core/services/printing_service.h"
#include "core/services/record_outbox.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "core/utils/formatters.h"
#include "features/sales/presentation/widgets/sale_list_model.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <optional>

namespace {

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setObjectName(QStringLiteral("divider"));
  line->setFixedHeight(1);
  return line;
}

// A label's own looks, where it has them.
struct Look {
  // Zero leaves the label's size as it is, just as an empty weight or ink leaves those alone, so a
  // default Look changes nothing.
  int pixelSize = 0;
  std::optional<QFont::Weight> weight;
  std::optional<QColor> ink;
};

// The small muted captions, in the placeholders' colour.
Look muted(int pixelSize, std::optional<QFont::Weight> weight = std::nullopt) {
  // The colour is taken from the theme in force at the time of the call.
  return {.pixelSize = pixelSize, .weight = weight, .ink = AppTheme::current().colors().mutedText};
}

// The label has no parent yet; it gets one when the layout it is put in belongs to a widget. The
// object name is what finds it from outside, and is left unset when empty.
QLabel* styled(const QString& text, const Look& look, const QString& name = {}) {
  auto* l = ui::label(text);
  if (look.pixelSize > 0) ui::setPixelSize(l, look.pixelSize);
  if (look.weight) ui::setWeight(l, *look.weight);
  if (look.ink) ui::setInk(l, *look.ink);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

// "Label .... amount" on one row.
QHBoxLayout* summaryRow(const QString& label, const QString& amount, const QString& name, const Look& look = {},
                        const std::optional<Look>& amountLook = std::nullopt) {
  // The amount carries `name` and the caption the same with "Label" added: "saleTax" and
  // "saleTaxLabel". Without a look of its own the amount takes the caption's. The row has no owner
  // until the caller adds it to a layout.
  auto* row = ui::row(ui::kGap);
  auto* l = styled(label, look, name + QStringLiteral("Label"));
  auto* v = styled(amount, amountLook.value_or(look), name);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The caption takes all the spare width, which holds the amount against the right edge whatever
  // its length.
  row->addWidget(l, 1);
  row->addWidget(v);
  return row;
}

// No outbox, no entry for the sale and a failed read all come out as nothing. The failure is
// caught and logged here because the sale can be shown without its delivery note, and an exception
// let through would stop the dialog from being built.
std::optional<OutboxEntry> deliveryOf(state::ProviderContainer& container, const QString& saleId) {
  try {
    if (RecordOutbox* outbox = container.read(recordOutboxProvider)) return outbox->entry(saleId);
  } catch (...) {
    devlog::write(QStringLiteral("Sale details outbox read failed: ") + async::describeCurrent());
  }
  return std::nullopt;
}

}  // namespace

// `sale` has been moved from by the time the body runs, so everything below reads m_sale. The
// container is kept by reference for the previews and has to outlive this widget.
SaleDetailsDialog::SaleDetailsDialog(state::ProviderContainer& container, Sale sale, std::optional<double> currentDebt,
                                     QWidget* parent)
    : QWidget(parent), m_container(container), m_sale(std::move(sale)), m_currentDebt(currentDebt) {
  setObjectName(QStringLiteral("saleDetails"));
  auto* column = ui::column(ui::kGapLarge, this);

  // Delivery of a sale the service has not taken yet.
  if (const auto entry = deliveryOf(m_container, m_sale.id);
      entry && (entry->state == OutboxState::Pending || entry->state == OutboxState::Refused)) {
    const bool refused = entry->state == OutboxState::Refused;
    auto* box = new TintedBox(refused ? AppColors::red : AppColors::orange, this);
    auto* boxRow = ui::row(ui::kGap, box);
    boxRow->setContentsMargins(ui::margins(ui::kGapMedium, 10));
    auto* icon = new QLabel(box);
    icon->setPixmap(AppIcons::material(refused ? QStringLiteral("error_outline") : QStringLiteral("schedule"))
                        .pixmap(18, refused ? AppColors::red : AppColors::orange, devicePixelRatioF()));
    boxRow->addWidget(icon, 0, Qt::AlignTop);
    // The wording comes from the sales list's model, so the list and this dialog describe a
    // delivery in the same words.
    auto* text = ui::label(SaleListModel::deliveryText(refused ? SaleDelivery::Refused : SaleDelivery::Pending,
                                                       entry->error));
    text->setObjectName(QStringLiteral("saleDeliveryNote"));
    // A reason for refusal can be of any length; wrapped, it grows downwards instead of widening
    // the dialog.
    text->setWordWrap(true);
    boxRow->addWidget(text, 1);
    column->addWidget(box);
  }

  // The summary card: customer, then date and type.
  auto* card = new QFrame(this);
  card->setObjectName(QStringLiteral("saleSummaryCard"));
  auto* cardColumn = ui::column(ui::kGap, card);
  cardColumn->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  auto* customerRow = ui::row(ui::kGap);
  customerRow->addWidget(styled(QStringLiteral("Customer"), muted(12)), 0, Qt::AlignVCenter);
  // A sale without a customer's name is shown as a walk-in sale.
  auto* customer = styled(m_sale.personName.isEmpty() ? QStringLiteral("Walk-in") : m_sale.personName,
                          {.pixelSize = 18, .weight = QFont::ExtraBold}, QStringLiteral("saleCustomer"));
  customer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  customer->setWordWrap(true);
  customerRow->addWidget(customer, 1);
  cardColumn->addLayout(customerRow);
  cardColumn->addWidget(divider(card));
  auto* facts = ui::row(ui::kGapLarge);
  auto* dateColumn = ui::column(ui::kGapTiny);
  dateColumn->addWidget(styled(QStringLiteral("DATE"), muted(11)));
  dateColumn->addWidget(styled(Formatters::dateTime(m_sale.createdAt), {.pixelSize = 13, .weight = QFont::DemiBold},
                               QStringLiteral("saleDate")));
  auto* typeColumn = ui::column(ui::kGapTiny);
  typeColumn->addWidget(styled(QStringLiteral("TYPE"), muted(11)));
  const bool credit = m_sale.type == SaleType::credit;
  // Only credit is orange; any other type is drawn green.
  typeColumn->addWidget(styled(saleTypeName(m_sale.type).toUpper(),
                               {.pixelSize = 13, .weight = QFont::Bold, .ink = credit ? AppColors::orange : AppColors::green},
                               QStringLiteral("saleType")));
  facts->addLayout(dateColumn, 1);
  facts->addLayout(typeColumn, 1);
  cardColumn->addLayout(facts);
  column->addWidget(card);

  // The lines.
  auto* heading = ui::row(ui::kGap);
  auto* headingIcon = new QLabel(this);
  headingIcon->setPixmap(AppIcons::line(LineIcon::Box1).pixmap(20, AppColors::brandBlue, devicePixelRatioF()));
  heading->addWidget(headingIcon);
  heading->addWidget(styled(QStringLiteral("Items (") + QString::number(m_sale.itemCount()) + u')',
                            {.pixelSize = 15, .weight = QFont::Bold}, QStringLiteral("saleItemsHeading")),
                     1);
  column->addLayout(heading);

  auto* lines = new QGridLayout;
  lines->setHorizontalSpacing(ui::kGap);
  lines->setVerticalSpacing(ui::kGap);
  // The name gets three parts of the width to one each for quantity and total: of 500 pixels to
  // share, about 300.
  lines->setColumnStretch(0, 3);
  lines->setColumnStretch(1, 1);
  lines->setColumnStretch(2, 1);
  const Look head = muted(11, QFont::DemiBold);
  lines->addWidget(styled(QStringLiteral("PRODUCT"), head), 0, 0);
  lines->addWidget(styled(QStringLiteral("QTY"), head), 0, 1);
  auto* totalHead = styled(QStringLiteral("TOTAL"), head);
  totalHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lines->addWidget(totalHead, 0, 2);
  lines->addWidget(divider(this), 1, 0, 1, 3);
  // Rows 0 and 1 hold the captions and the divider, so the sale's lines start at 2.
  int r = 2;
  for (int i = 0; i < m_sale.items.size(); ++i, ++r) {
    const SaleItem& item = m_sale.items.at(i);
    // Named by position, not by product, so two lines of the same product stay apart. The first
    // line is in row 2 and has "saleLine0Name", "saleLine0Qty" and "saleLine0Total".
    const QString key = QStringLiteral("saleLine%1").arg(i);
    auto* name = styled(item.productName, {.weight = QFont::Bold}, key + QStringLiteral("Name"));
    name->setWordWrap(true);
    lines->addWidget(name, r, 0);
    lines->addWidget(styled(QString::number(item.quantity), {}, key + QStringLiteral("Qty")), r, 1);
    // Worked out here from the line's price, 4 at 2.50 giving 10.00, while the subtotal, tax and
    // total below are printed as the sale holds them. Nothing here checks that the lines add up to
    // them.
    auto* total = styled(Formatters::currency(item.unitPrice * double(item.quantity)), {}, key + QStringLiteral("Total"));
    total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lines->addWidget(total, r, 2);
  }
  column->addLayout(lines);
  column->addWidget(divider(this));

  // The totals.
  auto* totals = ui::column(10);
  totals->addLayout(summaryRow(QStringLiteral("Subtotal"), Formatters::currency(m_sale.subtotal), QStringLiteral("saleSubtotal")));
  // The rate is a fraction: 0.15 reads "Tax (15%)". It is rounded to a whole percent for the
  // caption alone, so 0.0825 reads 8% while the amount beside it is the sale's own.
  totals->addLayout(summaryRow(QStringLiteral("Tax (") + QString::number(std::round(m_sale.taxRate * 100), 'f', 0) +
                                   QStringLiteral("%)"),
                               Formatters::currency(m_sale.taxAmount), QStringLiteral("saleTax")));
  auto* totalBox = new TintedBox(AppColors::brandBlue, this);
  totalBox->setObjectName(QStringLiteral("saleTotalBox"));
  auto* totalRow = ui::row(ui::kGap, totalBox);
  totalRow->setContentsMargins(ui::margins(14, ui::kGapMedium));
  totalRow->addWidget(styled(QStringLiteral("TOTAL AMOUNT"), {.pixelSize = 13, .weight = QFont::ExtraBold, .ink = AppColors::brandBlue}), 1,
                      Qt::AlignVCenter);
  auto* total = styled(Formatters::currency(m_sale.total), {.pixelSize = 20, .weight = QFont::ExtraBold, .ink = AppColors::brandBlue},
                       QStringLiteral("saleTotal"));
  total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  totalRow->addWidget(total);
  totals->addWidget(totalBox);
  totals->addLayout(summaryRow(QStringLiteral("Paid"), Formatters::currency(m_sale.amountPaid), QStringLiteral("salePaid")));
  // A sale settled or overpaid has no such row. With a total of 120 and 100 paid it shows 20,
  // unless the caller gave a debt, which is shown instead.
  if (balanceDue() > 0) {
    totals->addLayout(summaryRow(QStringLiteral("Balance Due"), Formatters::currency(balanceDue()),
                                 QStringLiteral("saleBalanceDue"), {.weight = QFont::Bold},
                                 Look{.weight = QFont::Bold, .ink = AppColors::red}));
  }
  column->addLayout(totals);
}

// A debt of 0 from the caller is still an answer and hides the row; only a missing one falls back
// to the sale's own figures. A given debt may be larger than the sale: with 350 passed in, 350 is
// due whatever this sale's total.
double SaleDetailsDialog::balanceDue() const { return m_currentDebt.value_or(m_sale.total - m_sale.amountPaid); }

void SaleDetailsDialog::preview(bool thermal) {
  // Stays empty when no group is active, and the preview is opened all the same.
  std::optional<QString> groupName;
  if (const auto group = m_container.read(activeGroupProvider)) groupName = group->name;
  // The settings are read at the press, so a change made while this dialog is open reaches the
  // next preview.
  PrintingService::showPreview(this, m_container, groupName, thermal, m_sale,
                               m_container.read(settingsProvider).state());
}

// Being a coroutine, it keeps `container` as a reference across the wait, so the container must
// live until the dialog closes. The sale is taken by value and moved on into the content.
QCoro::Task<void> SaleDetailsDialog::show(QWidget* context, state::ProviderContainer& container, Sale sale,
                                          std::optional<double> currentDebt) {
  auto* content = new SaleDetailsDialog(container, std::move(sale), currentDebt);
  auto* a4 = ui::button(QStringLiteral("A4 Preview"), ui::Button::Outlined, QStringLiteral("a4PreviewButton"));
  a4->setIcon(AppIcons::line(LineIcon::DocumentText).icon());
  auto* thermal = ui::button(QStringLiteral("Thermal Preview"), ui::Button::Primary, QStringLiteral("thermalPreviewButton"));
  thermal->setIcon(AppIcons::line(LineIcon::Printer).icon(Qt::white));
  // The buttons and the content are separate widgets within the dialog, and neither owns the
  // other. The weak pointer turns a click that comes after the content has gone into nothing.
  QPointer<SaleDetailsDialog> details(content);
  QObject::connect(a4, &QPushButton::clicked, a4, [details] {
    if (details) details->preview(false);
  });
  QObject::connect(thermal, &QPushButton::clicked, thermal, [details] {
    if (details) details->preview(true);
  });
  // The two actions share the row equally.
  auto* actions = new QWidget;
  auto* row = ui::row(ui::kGap, actions);
  row->addWidget(a4, 1);
  row->addWidget(thermal, 1);
  // Lets the pair widen with the bar; the equal stretches above then split that width in half.
  actions->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* dialog = new ResponsiveDialog(QStringLiteral("Sale Details"), content, {actions}, true,
                                      ui::margins(ui::kGapSection, ui::kGap));
  // The bar is found by its object name. If the name or the kind of layout should differ, the
  // dialog still works and the buttons merely keep the bar's usual placing.
  if (auto* bar = dialog->findChild<QWidget*>(QStringLiteral("dialogActions"))) {
    if (auto* box = qobject_cast<QBoxLayout*>(bar->layout())) {
      // Goes by position in the bar: the item at 0 gives up its stretch and the one at 1 takes all
      // the spare width. A change to the order of the bar's items has to be followed here.
      box->setStretch(0, 0);
      box->setStretch(1, 1);
    }
  }
  // Nothing is touched after the wait, so it does not matter whether the content or the buttons
  // still exist by then.
  co_await ResponsiveDialog::show(context, dialog);
}
