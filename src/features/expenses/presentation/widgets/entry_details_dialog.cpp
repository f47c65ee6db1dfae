/*
 * Lays out one EntryDetails value as a column of widgets and shows it in a ResponsiveDialog with a
 * "Delete" and a "Close" button. The constructor only reads the value: the heading and the amount
 * panel come first, then the rows made by addRow(), with notes and status added when there are
 * some. show() builds the content and the buttons, waits for the dialog's result and boils it down
 * to a bool. Nothing is deleted here; acting on the answer is left to the caller.
 */
#include "features/expenses/presentation/widgets/entry_details_dialog.h"

#include "core/theme/app_theme.h"
#include "core/utils/formatters.h"
#include "shared/widgets/responsive_dialog.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>

namespace {

// Changes the first letter only, so "cash" becomes "Cash"; an empty name comes back as it is.
QString capitalised(const QString& name) { return name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1); }

// The key ends up in the value label's object name: "date" gives "detail_date". The value takes
// all the spare width of the row and wraps, so a long note grows downwards while the caption keeps
// its place.
void addRow(QVBoxLayout* column, const QString& caption, const QString& value, const QString& key) {
  auto* row = ui::row(ui::kGapLarge);
  row->addWidget(ui::label(caption, ui::Text::Body, ui::Tone::Muted));
  auto* shown = ui::label(value);
  shown->setObjectName(QStringLiteral("detail_") + key);
  shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  shown->setWordWrap(true);
  ui::setWeight(shown, QFont::DemiBold);
  row->addWidget(shown, 1);
  column->addLayout(row);
}

}  // namespace

EntryDetailsDialog::EntryDetailsDialog(const EntryDetails& d, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("entryDetails"));
  auto* column = ui::column(ui::kGapLarge, this);

  auto* head = ui::row(ui::kGapLarge);
  auto* icon = new QLabel(this);
  icon->setFixedSize(52, 52);
  icon->setAlignment(Qt::AlignCenter);
  // A 28 px glyph centred in the 52 px square leaves 12 px on each side. The pixel ratio is passed
  // along so that the pixmap is made for the density of the screen.
  icon->setPixmap(d.icon.pixmap(28, d.tone, devicePixelRatioF()));
  icon->setObjectName(QStringLiteral("entryIcon"));
  icon->setProperty("accent", AppTheme::accentName(d.tone));
  head->addWidget(icon, 0, Qt::AlignTop);
  auto* names = ui::column(ui::kGapSmall);
  auto* description = ui::label(d.description, ui::Text::Title);
  description->setObjectName(QStringLiteral("detail_description"));
  description->setWordWrap(true);
  names->addWidget(description);
  auto* label = ui::label(d.label, ui::Text::Body, ui::Tone::Muted);
  label->setObjectName(QStringLiteral("detail_label"));
  names->addWidget(label);
  head->addLayout(names, 1);
  column->addLayout(head);

  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("amountPanel"));
  // The same accent name as on the icon, so the two take their colour from one tone.
  panel->setProperty("accent", AppTheme::accentName(d.tone));
  auto* panelColumn = ui::column(ui::kGapSmall, panel);
  panelColumn->setContentsMargins(ui::margins(ui::kGapLarge, ui::kGapMedium));
  panelColumn->addWidget(ui::label(QStringLiteral("Amount"), ui::Text::Caption, ui::Tone::Muted));
  auto* amount = ui::moneyLabel(Formatters::currency(d.amount), ui::Text::Headline);
  amount->setObjectName(QStringLiteral("detail_amount"));
  ui::setInk(amount, d.tone);
  panelColumn->addWidget(amount);
  column->addWidget(panel);

  addRow(column, QStringLiteral("Date"), Formatters::date(d.date), QStringLiteral("date"));
  addRow(column, QStringLiteral("Payment Method"), capitalised(paymentMethodName(d.paymentMethod)),
         QStringLiteral("paymentMethod"));
  // Asks whether notes are set, not whether they hold text: a set but empty string would still get
  // a row.
  if (d.notes) addRow(column, QStringLiteral("Notes"), *d.notes, QStringLiteral("notes"));
  if (!d.status.isEmpty()) {
    auto* status = ui::label(d.status, ui::Text::Caption, ui::Tone::Warning);
    status->setObjectName(QStringLiteral("detail_status"));
    status->setWordWrap(true);
    column->addWidget(status);
  }
}

QCoro::Task<bool> EntryDetailsDialog::show(QWidget* context, EntryDetails details) {
  auto* content = new EntryDetailsDialog(details);
  auto* remove = ui::button(QStringLiteral("Delete"), ui::Button::Text, QStringLiteral("detailsDeleteButton"));
  remove->setProperty("tone", QStringLiteral("error"));
  auto* close = ui::button(QStringLiteral("Close"), ui::Button::Text, QStringLiteral("detailsCloseButton"));
  // "Delete" closes with true and "Close" with no value; that difference is all show() has to tell
  // them apart. Each button is also the context of its own connection, so the handler goes when
  // the button does.
  QObject::connect(remove, &QPushButton::clicked, remove, [remove] { ResponsiveDialog::close(remove, true); });
  QObject::connect(close, &QPushButton::clicked, close, [close] { ResponsiveDialog::close(close); });
  const QList<QWidget*> actions{remove, close};
  const QVariant result = co_await ResponsiveDialog::show(context, details.title, content, actions);
  // An invalid result, as from a close without a value, counts as false.
  co_return result.isValid() && result.toBool();
}
