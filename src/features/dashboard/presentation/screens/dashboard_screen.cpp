/*
 * Shows the dashboard and keeps it in step with the group's lists and the service's summary. The
 * constructor makes the bar and the heading at once, adds the cards in stages, and watches the
 * providers last, when the cards are there to be filled. A change in a watched provider calls
 * render(), which gathers the inputs and has compute() work out the figures, here or on a worker.
 * present() then hands them to the cards. Each render takes a ticket, so a worker's late result
 * cannot replace newer figures.
 */
#include "features/dashboard/presentation/screens/dashboard_screen.h"

#include "core/providers/group_provider.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/money.h"
#include "core/utils/responsive_utils.h"
#include "features/customers/providers/customers_provider.h"
#include "features/dashboard/providers/dashboard_provider.h"
#include "features/expenses/providers/expenses_provider.h"
#include "features/products/providers/products_provider.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/sales/presentation/widgets/sale_details_dialog.h"
#include "features/sales/providers/sales_provider.h"
#include "shared/widgets/animated_list_item.h"
#include "shared/widgets/count_up_text.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/seven_day_bar_chart.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"

#include <QAbstractButton>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace dashboard {

namespace {

// One opener for all dashboard screens, made on first use. While it is empty, openSale() shows the
// details dialog.
DashboardScreen::SaleOpener& saleOpenerSeam() {
  static DashboardScreen::SaleOpener opener;
  return opener;
}

// The pixmap is made for the parent's pixel ratio, so that it is sharp on the screen the parent is
// on; without a parent the ratio is 1.
QLabel* glyphLabel(char32_t codePoint, int size, const QColor& color, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setPixmap(AppIcons::line(codePoint).pixmap(size, color, parent ? parent->devicePixelRatioF() : 1.0));
  l->setFixedSize(size, size);
  return l;
}

QFrame* card(const QString& objectName, QWidget* parent = nullptr) {
  auto* f = new QFrame(parent);
  f->setObjectName(objectName);
  f->setProperty("card", true);
  return f;
}

QLabel* styled(QLabel* l, int pixelSize, QFont::Weight weight, const QColor& color) {
  l->setFont(AppFonts::font(pixelSize, weight));
  ui::setInk(l, color);
  return l;
}

QLabel* styled(const QString& text, int pixelSize, QFont::Weight weight, const QColor& color,
               QWidget* parent = nullptr) {
  return styled(ui::label(text, ui::Text::Body, ui::Tone::Normal, parent), pixelSize, weight, color);
}

// A header row of a card: icon, title, and what the caller adds at the right end.
QHBoxLayout* cardHeader(char32_t icon, const QColor& iconColor, const QString& title, const QString& objectName,
                        QWidget* parent) {
  auto* row = ui::row(ui::kGap);
  row->addWidget(glyphLabel(icon, 20, iconColor, parent));
  auto* t = ui::label(title, ui::Text::Subtitle, ui::Tone::Normal, parent);
  t->setObjectName(objectName);
  row->addWidget(t, 1);
  return row;
}

// Empties a layout for new rows. takeAt() gives the item to the caller, so it is deleted here; the
// widgets belong to their parent and go by deleteLater(), so one whose signal is being handled
// stays alive until the event loop gets to it.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    // For a nested layout the item is the layout itself, so it has to be emptied before the delete
    // below destroys it.
    if (QLayout* inner = item->layout()) {
      clearLayout(inner);
    }
    delete item;
  }
}

// One line of text that ends in "..." when it does not fit.
class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(QString text, QWidget* parent = nullptr) : QLabel(parent), m_full(std::move(text)) {
    setTextFormat(Qt::PlainText);
    // Ignored lets the layout make the label narrower than its text; with the text's width as a
    // wish, a long name would push its neighbours aside instead of being shortened.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(0);
    setToolTip(m_full);
    QLabel::setText(m_full);
  }
  // The whole text, where text() may give the shortened one.
  [[nodiscard]] const QString& fullText() const { return m_full; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    // Shortened from m_full each time, not from the text shown, so a label that gets wider shows
    // more again. The base class's setText() leaves m_full alone.
    QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
  }

 private:
  QString m_full;
};

// A rounded bar filled from the left to a share of its width.
class ShareBar : public QWidget {
 public:
  ShareBar(int height, QColor fill, QColor track, QWidget* parent = nullptr)
      : QWidget(parent), m_fill(std::move(fill)), m_track(std::move(track)) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  void setShare(double share) {
    m_share = std::clamp(share, 0.0, 1.0);
    update();
  }
  [[nodiscard]] double share() const { return m_share; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    const qreal radius = r.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(m_track);
    p.drawRoundedRect(r, radius, radius);
    if (m_share <= 0) return;
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    // The fill is a plain rectangle cut to the track's outline, so even a very small share follows
    // the rounded left end. On a bar 200 wide, a share of 0.25 fills 50.
    p.setClipPath(clip);
    p.fillRect(QRectF(r.left(), r.top(), r.width() * m_share, r.height()), m_fill);
  }

 private:
  QColor m_fill;
  QColor m_track;
  double m_share = 0;
};

// One figure card: the icon in a tinted square, the counting value and its label.
class StatCard : public QFrame {
 public:
  StatCard(const QString& label, char32_t icon, const QColor& accent, const QString& objectName, QWidget* parent)
      : QFrame(parent), m_accent(accent) {
    setObjectName(objectName);
    setProperty("card", true);
    setMinimumSize(0, 0);
    auto* column = ui::column(ui::kGapSmall, this);
    column->setContentsMargins(ui::margins(14, ui::kGapMedium));
    auto* badge = new QLabel(this);
    badge->setFixedSize(30, 30);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(AppIcons::line(icon).pixmap(16, accent, devicePixelRatioF()));
    badge->setObjectName(objectName + QStringLiteral("Badge"));  // tinted by the theme's sheet
    column->addWidget(badge);
    // Takes the spare height, so the value and its label stand at the bottom of the card however
    // tall the grid makes it.
    column->addStretch(1);
    m_value = new CountUpText(0, QStringLiteral("KES "));
    m_value->setObjectName(objectName + QStringLiteral("Value"));
    m_value->setFont(AppFonts::font(18, QFont::Bold));
    ui::setInk(m_value, accent);
    m_value->setMinimumWidth(0);
    // A long amount must not ask for more width than the grid gives the card.
    m_value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(m_value);
    auto* caption = ui::label(label, ui::Text::Caption, ui::Tone::Muted, this);
    caption->setObjectName(objectName + QStringLiteral("Label"));
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(caption);
  }
  void setValue(double v) { m_value->setValue(v); }

 private:
  QColor m_accent;
  CountUpText* m_value;
};

}  // namespace

// The six figure cards in a grid whose columns follow its own width and the window's.
class KpiGrid : public QWidget {
 public:
  explicit KpiGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("figureGrid"));
    // The height is not left to a layout: place() works it out from the width and fixes it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    struct CardLook {
      const char* label;
      char32_t icon;
      QColor accent;
      const char* name;
    };
    // The order here is the order of the values given to setValues(), which present() has to keep.
    const CardLook cards[] = {
        {"Today's Revenue", LineIcon::MoneyRecive, AppColors::brandBlue, "todayRevenueCard"},
        {"Today's Profit", LineIcon::Chart1, AppColors::green, "todayProfitCard"},
        {"This Week", LineIcon::Calendar, AppColors::lightBlue, "thisWeekCard"},
        {"This Month", LineIcon::Calendar, AppColors::purple, "thisMonthCard"},
        {"Total Expenses", LineIcon::Wallet3, AppColors::red, "totalExpensesCard"},
        {"Outstanding Credit", LineIcon::People, AppColors::orange, "outstandingCreditCard"},
    };
    int index = 0;
    for (const CardLook& s : cards) {
      auto* c = new StatCard(QString::fromUtf8(s.label), s.icon, s.accent, QString::fromLatin1(s.name), nullptr);
      m_cards.push_back(c);
      // m_cards and m_items run side by side: the same index means the same card, once to set its
      // value and once to place it.
      m_items.push_back(new AnimatedListItem(c, index++, Entrance::dashboardCards(), this));
    }
  }

  // Matched by position. The loop runs over the cards, so a card added above needs a longer array
  // here and one more value in present().
  void setValues(const std::array<double, 6>& values) {
    for (size_t i = 0; i < m_cards.size(); ++i) m_cards[i]->setValue(values[i]);
  }
  void setGap(qreal gap) {
    m_gap = gap;
    place();
  }
  [[nodiscard]] int columns() const { return columnsFor(width()); }

  // Narrower than 400: one column; otherwise by the window's width class.
  [[nodiscard]] int columnsFor(int gridWidth) const {
    if (gridWidth < 400) return 1;
    return ResponsiveUtils::value(this, 2, 3, 6);
  }
  // Width divided by height of one card. The limit of 400 has to match the one in columnsFor(): a
  // single column takes the full width, and 2.5 keeps it low, so a card 350 wide is 140 high.
  [[nodiscard]] double ratioFor(int gridWidth) const {
    if (gridWidth < 400) return 2.5;
    return ResponsiveUtils::value(this, 1.4, 1.6, 0.95);
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    place();
  }

 private:
  // Lays the cards out by hand, since their height follows from their width. With a width of 624,
  // a gap of 12, three columns and a ratio of 1.6, a card is (624 - 24) / 3 = 200 wide and 125
  // high; six cards make two rows, and the grid is 2 * 125 + 12 = 262 high.
  void place() {
    const int w = width();
    const int cols = columnsFor(w);
    const double ratio = ratioFor(w);
    const qreal cardW = (w - m_gap * (cols - 1)) / cols;
    const qreal cardH = std::round(cardW / ratio);
    // Rounded up, so a last row that is not full still gets its height.
    const int rows = (int(m_items.size()) + cols - 1) / cols;
    for (size_t i = 0; i < m_items.size(); ++i) {
      const int r = int(i) / cols;
      const int c = int(i) % cols;
      // Places are worked out in fractions and rounded at the end, so rounding does not add up
      // along a row.
      m_items[i]->setGeometry(QRectF(c * (cardW + m_gap), r * (cardH + m_gap), cardW, cardH).toRect());
    }
    const int h = int(std::round(rows * cardH + (rows - 1) * m_gap));
    // Fixing the height from within a resize brings on another one. It ends there, because the
    // height depends on the width alone and the second pass finds it already right.
    if (height() != h) setFixedHeight(h);
  }

  std::vector<StatCard*> m_cards;
  std::vector<AnimatedListItem*> m_items;
  qreal m_gap = 12;
};

// The total of cash and credit sales with a bar for their split, and four amounts below. The rows
// are filled by position, so the table in the constructor and the values in set() must keep the
// same order.
class RevenueSummaryCard : public QFrame {
 public:
  explicit RevenueSummaryCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("revenueSummaryCard"));
    setProperty("card", true);
    m_column = ui::column(ui::kGapLarge, this);
    m_column->setContentsMargins(ui::margins(ui::kGapXLarge, 18));
    auto* header = cardHeader(LineIcon::Chart21, AppColors::brandBlue, QStringLiteral("Revenue Breakdown"),
                              QStringLiteral("revenueSummaryTitle"), this);
    m_total = styled(ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, this), 18, QFont::ExtraBold,
                     AppColors::brandBlue);
    m_total->setObjectName(QStringLiteral("revenueSummaryTotal"));
    header->addWidget(m_total);
    m_column->addLayout(header);
    m_split = new ShareBar(8, AppColors::green, AppColors::withAlpha(AppColors::orange, 0.3), this);
    m_split->setObjectName(QStringLiteral("revenueSplitBar"));
    m_column->addWidget(m_split);
    // Each row's dot is green, orange, red and blue (the theme's sheet, by the dots' names).
    const struct {
      const char* label;
      const char* name;
    } rows[] = {{"Cash Sales", "cashSalesRow"},
                {"Credit Sales", "creditSalesRow"},
                {"Unpaid Credit", "unpaidCreditRow"},
                {"Inventory Value", "inventoryValueRow"}};
    // Two lines of two entries: r = 1 and c = 0 give entry 2, the unpaid credit. summaryRow()
    // stores the value labels in this same order.
    for (int r = 0; r < 2; ++r) {
      auto* line = ui::row(ui::kGapLarge);
      for (int c = 0; c < 2; ++c) {
        const auto& entry = rows[r * 2 + c];
        line->addLayout(summaryRow(QString::fromLatin1(entry.label), QString::fromLatin1(entry.name)), 1);
      }
      m_column->addLayout(line);
    }
  }

  void set(double cash, double credit, double unpaid, double inventory) {
    // Rounded before it is tested, so a remainder smaller than half a cent does not bring up the
    // bar.
    const double sum = money::roundCents(cash + credit);
    m_total->setText(Formatters::compactCurrency(sum));
    m_split->setVisible(sum > 0);
    // The green part is the cash share and the track left over stands for credit: 300 in cash and
    // 100 on credit fill 0.75. With no sum there is no division.
    m_split->setShare(sum > 0 ? cash / (cash + credit) : 0);
    const double values[] = {cash, credit, unpaid, inventory};
    for (int i = 0; i < 4; ++i) m_values[i]->setText(Formatters::compactCurrency(values[i]));
  }

 private:
  QHBoxLayout* summaryRow(const QString& label, const QString& name) {
    auto* row = ui::row(ui::kGap);
    auto* dot = new QLabel(this);
    dot->setFixedSize(8, 8);
    dot->setObjectName(name + QStringLiteral("Dot"));  // coloured by the theme's sheet
    row->addWidget(dot, 0, Qt::AlignTop | Qt::AlignHCenter);
    auto* text = ui::column(ui::kGapTiny);
    auto* caption = ui::label(label, ui::Text::Caption, ui::Tone::Muted, this);
    text->addWidget(caption);
    auto* value = ui::moneyLabel(QString(), ui::Text::Body, ui::Tone::Normal, this);
    value->setObjectName(name + QStringLiteral("Value"));
    value->setFont(AppFonts::font(15, QFont::Bold));
    text->addWidget(value);
    // Takes the next free place; a fifth row would need a larger m_values.
    m_values[m_filled++] = value;
    row->addLayout(text, 1);
    return row;
  }

  QVBoxLayout* m_column;
  QLabel* m_total;
  ShareBar* m_split;
  QLabel* m_values[4] = {};
  int m_filled = 0;
};

// The best sellers, a row of widgets for each. The rows shown are remembered, so the widgets are
// made again just when a figure or name differs.
class TopProductsCard : public QFrame {
 public:
  explicit TopProductsCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("topProductsCard"));
    setProperty("card", true);
    auto* column = ui::column(ui::kGapLarge, this);
    column->setContentsMargins(ui::margins(ui::kGapXLarge, 18));
    column->addLayout(cardHeader(LineIcon::Box1, AppColors::brandBlue, QStringLiteral("Top Products by Revenue"),
                                 QStringLiteral("topProductsTitle"), this));
    m_rows = ui::column(14);
    column->addLayout(m_rows);
  }

  // render() runs for a change in any watched provider, so the same rows come in often, and the
  // early return spares rebuilding them. The sizes are compared first because std::equal reads as
  // many entries of m_shown as rows has.
  void set(const QList<TopProductRow>& rows) {
    if (rows.size() == m_shown.size() &&
        std::equal(rows.begin(), rows.end(), m_shown.begin(), [](const TopProductRow& a, const TopProductRow& b) {
          return a.name == b.name && a.revenue == b.revenue && a.units == b.units && a.share == b.share;
        }))
      return;
    m_shown = rows;
    clearLayout(m_rows);
    int i = 0;
    for (const TopProductRow& r : rows) {
      auto* block = new QWidget(this);
      block->setObjectName(QStringLiteral("topProductRow%1").arg(i++));
      auto* col = ui::column(6, block);
      auto* line = ui::row(ui::kGap);
      auto* name = new ElidedLabel(r.name, block);
      name->setObjectName(QStringLiteral("topProductName"));
      name->setFont(AppFonts::font(14, QFont::DemiBold));
      line->addWidget(name, 1);
      auto* revenue = ui::moneyLabel(Formatters::compactCurrency(r.revenue), ui::Text::Body, ui::Tone::Normal, block);
      revenue->setObjectName(QStringLiteral("topProductRevenue"));
      revenue->setFont(AppFonts::font(14, QFont::Bold));
      line->addWidget(revenue);
      auto* units =
          ui::label(QStringLiteral("x") + QString::number(r.units), ui::Text::Caption, ui::Tone::Muted, block);
      units->setObjectName(QStringLiteral("topProductUnits"));
      line->addWidget(units);
      col->addLayout(line);
      auto* bar = new ShareBar(5, AppColors::brandBlue, AppTheme::current().colors().field, block);
      bar->setObjectName(QStringLiteral("topProductBar"));
      // The share is of the revenue of all products sold, not of the best one, so even the first
      // bar is full just when a single product brought in everything.
      bar->setShare(r.share);
      col->addWidget(bar);
      m_rows->addWidget(block);
    }
  }

 private:
  QVBoxLayout* m_rows;
  QList<TopProductRow> m_shown;
};

// A box tinted with its colour: the title, then one line per entry.
class AlertTile : public QFrame {
 public:
  AlertTile(const QColor& color, const QString& objectName, QWidget* parent) : QFrame(parent), m_color(color) {
    setObjectName(objectName);
    m_column = ui::column(6, this);
    m_column->setContentsMargins(ui::margins(14, ui::kGapMedium));
    m_title = styled(QString(), 13, QFont::DemiBold, color, this);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_column->addWidget(m_title);
    m_lines = ui::column(ui::kGapSmall);
    m_column->addLayout(m_lines);
  }
  // Makes the lines anew at each call, without comparing them to those shown.
  void set(const AlertGroup& group) {
    m_title->setText(group.title);
    clearLayout(m_lines);
    // Asked at each call, so the lines take the colour for the theme in force when they are made.
    const QColor lineColor = AppTheme::current().isDark() ? AppColors::tileLineOnDark : AppColors::tileLine;
    for (const QString& l : group.lines) {
      auto* line = styled(QStringLiteral("  - ") + l, 12, QFont::DemiBold, lineColor, this);
      line->setObjectName(objectName() + QStringLiteral("Line"));
      // A long product name goes on to a further line instead of widening the tile.
      line->setWordWrap(true);
      m_lines->addWidget(line);
    }
  }
  [[nodiscard]] QString title() const { return m_title->text(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // A faint wash of the title's own colour, which leaves the text readable on it.
    p.setBrush(AppColors::withAlpha(m_color, 0.08));
    p.drawRoundedRect(QRectF(rect()), 10, 10);
  }

 private:
  QColor m_color;
  QVBoxLayout* m_column;
  QLabel* m_title;
  QVBoxLayout* m_lines;
};

class AlertsPanel : public QFrame {
 public:
  explicit AlertsPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("stockAlertsPanel"));
    setProperty("card", true);
    auto* column = ui::column(ui::kGap + 4, this);
    column->setContentsMargins(ui::margins(ui::kGapXLarge, 18));
    column->addLayout(cardHeader(LineIcon::Warning2, AppColors::orange, QStringLiteral("Stock Alerts"),
                                 QStringLiteral("stockAlertsTitle"), this));
    m_out = new AlertTile(AppColors::red, QStringLiteral("outOfStockTile"), this);
    m_low = new AlertTile(AppColors::orange, QStringLiteral("lowStockTile"), this);
    column->addWidget(m_out);
    column->addWidget(m_low);
    m_healthy = new QWidget(this);
    m_healthy->setObjectName(QStringLiteral("healthyStockLine"));
    auto* healthyRow = ui::row(ui::kGap, m_healthy);
    healthyRow->addWidget(glyphLabel(LineIcon::TickCircle, 20, AppColors::green, m_healthy));
    healthyRow->addWidget(
        ui::label(QStringLiteral("All stock levels are healthy"), ui::Text::Body, ui::Tone::Normal, m_healthy), 1);
    column->addWidget(m_healthy);
    // Keeps the tiles at the top when the panel is taller than they are.
    column->addStretch(1);
  }
  // A tile without products is hidden and keeps its old content until it is needed again.
  // compute() makes alertCount the sum of both groups, so the healthy line shows exactly when
  // neither tile does.
  void set(int alertCount, const AlertGroup& out, const AlertGroup& low) {
    m_out->setVisible(out.count > 0);
    if (out.count > 0) m_out->set(out);
    m_low->setVisible(low.count > 0);
    if (low.count > 0) m_low->set(low);
    m_healthy->setVisible(alertCount == 0);
  }

 private:
  AlertTile* m_out;
  AlertTile* m_low;
  QWidget* m_healthy;
};

// One recent sale; the whole row opens its details.
class RecentSaleRow : public QAbstractButton {
 public:
  RecentSaleRow(const Sale& sale, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("recentSaleRow"));
    setCursor(Qt::PointingHandCursor);
    // Has Qt repaint the row as the pointer enters and leaves, which the tint in paintEvent()
    // depends on.
    setAttribute(Qt::WA_Hover);
    // Focus comes by the Tab key and not by a click, so a clicked row does not keep its tint once
    // the pointer has left.
    setFocusPolicy(Qt::TabFocus);
    auto* row = ui::row(ui::kGapMedium, this);
    row->setContentsMargins(ui::margins(ui::kGap));
    const bool cash = sale.type == SaleType::cash;
    const QColor tone = cash ? AppColors::green : AppColors::orange;
    auto* badge = new QLabel(this);
    badge->setObjectName(cash ? QStringLiteral("cashBadge") : QStringLiteral("creditBadge"));
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(
        AppIcons::line(cash ? LineIcon::MoneyRecive : LineIcon::Clock).pixmap(20, tone, devicePixelRatioF()));
    row->addWidget(badge);
    auto* text = ui::column(ui::kGapTiny);
    // A sale without a person's name is shown as a walk-in.
    auto* title = new ElidedLabel(sale.personName.isEmpty() ? QStringLiteral("Walk-in") : sale.personName, this);
    title->setObjectName(QStringLiteral("recentSaleTitle"));
    title->setFont(AppFonts::font(14, QFont::Bold));
    text->addWidget(title);
    auto* detail = new ElidedLabel(
        QString::number(sale.itemCount()) + QStringLiteral(" items - ") + Formatters::relativeDate(sale.createdAt),
        this);
    detail->setObjectName(QStringLiteral("recentSaleDetail"));
    detail->setProperty("role", QStringLiteral("caption"));
    text->addWidget(detail);
    row->addLayout(text, 1);
    auto* amount = ui::moneyLabel(Formatters::currency(sale.total), ui::Text::Body, ui::Tone::Normal, this);
    amount->setObjectName(QStringLiteral("recentSaleAmount"));
    amount->setFont(AppFonts::font(14, QFont::Bold));
    row->addWidget(amount);
    // Lets a click on a label fall through to the row, which is the button. It has to come last,
    // since it finds just the labels made so far.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }
  [[nodiscard]] QSize minimumSizeHint() const override { return layout()->minimumSize(); }

 protected:
  // Draws just the tint behind a row that is pointed at or focused; the labels paint themselves.
  void paintEvent(QPaintEvent*) override {
    if (!underMouse() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().colors().primaryTint);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Adds Return and Enter to the keys the base class handles. Repeats are left out, so holding
    // the key down does not open the sale over and over.
    if (!e->isAutoRepeat() && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
};

// The latest sales and the way to all of them. m_key remembers what the rows show, while m_sales
// holds the sales themselves for a click to look up.
class RecentSalesCard : public QFrame {
 public:
  RecentSalesCard(std::function<void(const Sale&)> open, std::function<void()> viewAll, QWidget* parent)
      : QFrame(parent), m_open(std::move(open)) {
    setObjectName(QStringLiteral("recentSalesCard"));
    setProperty("card", true);
    auto* column = ui::column(ui::kGap, this);
    column->setContentsMargins(ui::margins(ui::kGapXLarge, 18));
    auto* header = ui::row(ui::kGap);
    auto* title = ui::label(QStringLiteral("Recent Sales"), ui::Text::Subtitle, ui::Tone::Normal, this);
    title->setObjectName(QStringLiteral("recentSalesTitle"));
    header->addWidget(title, 1);
    auto* all = ui::button(QStringLiteral("View All"), ui::Button::Text, QStringLiteral("viewAllSalesButton"), this);
    connect(all, &QPushButton::clicked, this, std::move(viewAll));
    header->addWidget(all);
    column->addLayout(header);
    m_rows = ui::column(ui::kGapTiny);
    column->addLayout(m_rows);
    m_empty = ui::label(QStringLiteral("No sales yet"), ui::Text::Body, ui::Tone::Muted, this);
    m_empty->setObjectName(QStringLiteral("noSalesYet"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setMinimumHeight(64);
    column->addWidget(m_empty);
  }

  void set(const QList<Sale>& sales) {
    m_empty->setVisible(sales.isEmpty());
    // Rows are made again only when what they show changed, so their entrance runs once.
    QStringList key;
    // The date goes in as the text shown, so rows are also made again when the wording changes
    // with the passing of time though the sale is the same.
    for (const Sale& s : sales)
      key << s.id + QLatin1Char('|') + QString::number(s.total, 'f', 2) + QLatin1Char('|') + s.personName +
                 QLatin1Char('|') + Formatters::relativeDate(s.createdAt);
    if (key == m_key) {
      // The rows stay, but the sales are replaced, so a click opens the newest state of a sale,
      // such as what has been paid on it since.
      m_sales = sales;
      return;
    }
    m_key = key;
    m_sales = sales;
    clearLayout(m_rows);
    for (int i = 0; i < sales.size(); ++i) {
      auto* row = new RecentSaleRow(sales[i], nullptr);
      // The row keeps the id and not the sale or its place, because m_sales can be replaced under
      // it. The click looks the sale up then, and an id no longer listed opens nothing.
      const QString id = sales[i].id;
      connect(row, &QAbstractButton::clicked, this, [this, id] {
        for (const Sale& s : m_sales)
          if (s.id == id) return m_open(s);
      });
      // A sale's row stands still as it comes in (the figure cards above count up, live).
      m_rows->addWidget(new AnimatedListItem(row, i, Entrance::recentSales(), AnimatedListItem::Painting::Still, this));
    }
  }

 private:
  std::function<void(const Sale&)> m_open;
  QVBoxLayout* m_rows;
  QLabel* m_empty;
  QStringList m_key;
  QList<Sale> m_sales;
};

}  // namespace dashboard

using namespace dashboard;

// Holds for every dashboard screen from then on; an empty opener brings the details dialog back.
void DashboardScreen::setSaleOpener(SaleOpener opener) { saleOpenerSeam() = std::move(opener); }

DashboardScreen::DashboardScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("dashboardScreen"));
  // Without this attribute a subclass of QWidget does not paint the background a style sheet gives
  // it.
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  root->setContentsMargins(0, 0, 0, 0);

  // The app bar: the title with the group's name under it, and two actions.
  auto* bar = ui::row(ui::kGap);
  bar->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapMedium, ui::kGap);
  auto* titles = ui::column(0);
  auto* title = ui::label(QStringLiteral("Dashboard"), ui::Text::Headline);
  title->setObjectName(QStringLiteral("dashboardTitle"));
  titles->addWidget(title);
  m_groupName = styled(QString(), 12, QFont::DemiBold, AppColors::brandBlue, this);
  m_groupName->setObjectName(QStringLiteral("dashboardGroupName"));
  titles->addWidget(m_groupName);
  bar->addLayout(titles, 1);
  auto* refresh = ui::iconButton(AppIcons::line(LineIcon::Refresh2), QStringLiteral("Refresh data"),
                                 QStringLiteral("refreshDashboardButton"), 22, this);
  bar->addWidget(refresh);
  // The bell has nothing to open yet; it stands disabled rather than do nothing when pressed.
  auto* bell = ui::iconButton(AppIcons::line(LineIcon::Notification), QString(), QStringLiteral("notificationsButton"),
                              24, this);
  bell->setAccessibleName(QStringLiteral("Notifications"));
  bell->setEnabled(false);
  bar->addWidget(bell);
  root->addLayout(bar);

  m_scroll = new QScrollArea(this);
  m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
  // The content takes the width of the view, and with the horizontal bar off there is no scrolling
  // sideways, so the cards have to fit whatever width there is.
  m_scroll->setWidgetResizable(true);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(m_scroll);
  content->setObjectName(QStringLiteral("dashboardContent"));
  m_column = ui::column(ui::kGapLarge, content);

  auto* headline = ui::label(QStringLiteral("Performance Overview"), ui::Text::Headline, ui::Tone::Normal, content);
  headline->setObjectName(QStringLiteral("performanceOverviewTitle"));
  auto* heading = ui::column(ui::kGapSmall);
  heading->addWidget(headline);
  m_subtitle = ui::label(QString(), ui::Text::Body, ui::Tone::Muted, content);
  m_subtitle->setObjectName(QStringLiteral("performanceOverviewSubtitle"));
  m_subtitle->setWordWrap(true);
  heading->addWidget(m_subtitle);
  m_column->addLayout(heading);
  m_scroll->setWidget(content);
  root->addWidget(m_scroll, 1);
  connect(refresh, &QToolButton::clicked, this, [this] {
    // A press before the last stage is ignored: refreshAll() would make all the notifiers in one
    // turn, the very work the stages spread out.
    if (m_build->isDone()) refreshAll();
  });

  // The cards come a turn or two after the frame (StagedBuild), then the lists are
  // watched, a few a turn: making their notifiers reads their cached lists.
  m_build = new StagedBuild(this);
  // The stages rely on running in the order they are added: each appends to m_column, so it is the
  // order on the screen too, and later stages use the widgets of earlier ones.
  m_build->then([this, content] {
    m_grid = new KpiGrid(content);
    m_column->addWidget(m_grid);
    m_revenue = new RevenueSummaryCard(content);
    m_column->addWidget(m_revenue);
  });
  m_build->then([this, content] {
    m_chartCard = card(QStringLiteral("salesChartCard"), content);
    auto* chartColumn = ui::column(0, m_chartCard);
    m_chartTitle =
        ui::label(QStringLiteral("Sales Trend (Last 7 Days)"), ui::Text::Subtitle, ui::Tone::Normal, m_chartCard);
    m_chartTitle->setObjectName(QStringLiteral("salesChartTitle"));
    chartColumn->addWidget(m_chartTitle);
    m_chart = new SevenDayBarChart({}, m_chartCard);
    chartColumn->addWidget(m_chart);
    m_alerts = new AlertsPanel(content);
    // The direction is a starting value; relayout() chooses it by the window's width.
    m_chartRow = new QBoxLayout(QBoxLayout::TopToBottom);
    m_chartRow->addWidget(m_chartCard);
    m_chartRow->addWidget(m_alerts);
    m_column->addLayout(m_chartRow);
  });
  m_build->then([this, content] {
    m_topProducts = new TopProductsCard(content);
    m_column->addWidget(m_topProducts);
    m_recent =
        new RecentSalesCard([this](const Sale& s) { openSale(s); },
                            [this] { async::start(openSalesHistory(), QStringLiteral("Sales history")); }, content);
    m_column->addWidget(m_recent);
    // Takes the height left over in a tall window, so the cards stay together at the top.
    m_column->addStretch(1);
    // This is the first moment it can run, as it touches cards from all three stages so far.
    relayout();
  });
  // The new state passed in is not used: render() reads each provider again, so one handler serves
  // them all.
  const auto rerender = [this](auto&) { render(); };
  // Watching starts after the last card is made, because a change leads to render() and from there
  // to a write to each card.
  m_build->then([this, rerender] {
    m_subscriptions.push_back(m_container.listen(salesProvider, rerender, false));
    m_subscriptions.push_back(m_container.listen(productsProvider, rerender, false));
  });
  m_build->then([this, rerender] {
    m_subscriptions.push_back(m_container.listen(customersProvider, rerender, false));
    m_subscriptions.push_back(m_container.listen(expensesProvider, rerender, false));
    m_subscriptions.push_back(m_container.listen(dashboardProvider, rerender, false));
    m_subscriptions.push_back(m_container.listen(activeGroupProvider, rerender, false));
    // Fills the cards with what the lists hold now instead of waiting for the first change.
    render();
  });
}

DashboardScreen::~DashboardScreen() = default;

// Usable once the first stage has made the grid.
int DashboardScreen::figureColumns() const { return m_grid->columns(); }

// Usable once the second stage has made the row; the answer is what relayout() last chose.
bool DashboardScreen::chartBesideAlerts() const { return m_chartRow->direction() == QBoxLayout::LeftToRight; }

// Covers the three lists and the expenses as well as the summary. The active group, which render()
// also reads, is not asked for again.
void DashboardScreen::refreshAll() {
  // Each refresh starts without waiting for the one before; the cards follow the states.
  async::start(m_container.read(productsProvider).refresh(), QStringLiteral("Products refresh"));
  async::start(m_container.read(salesProvider).refresh(), QStringLiteral("Sales refresh"));
  async::start(m_container.read(customersProvider).refresh(), QStringLiteral("Customers refresh"));
  async::start(m_container.read(expensesProvider).refresh(), QStringLiteral("Expenses refresh"));
  async::start(m_container.read(dashboardProvider).refresh(), QStringLiteral("Dashboard refresh"));
}

// Takes a full set of inputs at each call, whichever provider changed, so the figures on the cards
// belong together.
void DashboardScreen::render() {
  const auto& group = m_container.read(activeGroupProvider);
  const QString name = group ? group->name : QString();
  m_groupName->setText(name);
  m_groupName->setVisible(group != nullptr);
  m_subtitle->setText(QStringLiteral("Real-time metrics from ") + (group ? name : QStringLiteral("your business")));

  // QList is implicitly shared, so filling this copies no records, and a worker's inputs stay as
  // they are when a notifier changes its list meanwhile.
  Inputs in;
  in.sales = m_container.read(salesProvider).state();
  in.products = m_container.read(productsProvider).state();
  in.customers = m_container.read(customersProvider).state();
  in.expenses = m_container.read(expensesProvider).state();
  in.summary = m_container.read(dashboardProvider).state().data;
  in.now = clock_::now();
  // Taken on the direct path too: a worker still busy with older inputs then finds its ticket out
  // of date and its figures are dropped.
  const quint64 ticket = ++m_latestRender;
  // Either list reaching kWorkerFrom sends the work to a worker. Customers and expenses do not
  // count here; just one amount of each is summed.
  if (in.sales.size() < kWorkerFrom && in.products.size() < kWorkerFrom) {
    // Work still under way on a worker is out of date from here on, so nothing is being waited
    // for.
    m_computing = false;
    present(compute(in));
    return;
  }
  m_computing = true;
  async::start(computeOnWorker(std::move(in), ticket), QStringLiteral("Dashboard figures"));
}

// Works out the figures away from the event loop and shows them if they are still wanted. Both
// parameters are held by the coroutine, so they last through the wait.
QCoro::Task<void> DashboardScreen::computeOnWorker(Inputs inputs, quint64 ticket) {
  // The screen can be closed and deleted during the wait. After it, no member may be touched
  // before this pointer has been tested.
  QPointer<DashboardScreen> self(this);
  // The inputs move into the closure, so the worker reads nothing that belongs to the screen.
  auto work = async::compute([inputs = std::move(inputs)] { return compute(inputs); });
  Figures figures = co_await std::move(work);
  // A newer render has its own figures on the way, or already shown.
  if (!self || ticket != m_latestRender) co_return;
  // Reached by the latest render alone. A dropped result leaves the flag as the newer render set
  // it.
  m_computing = false;
  present(std::move(figures));
}

// The one place where figures reach the cards. They are kept in m_figures, and the cards are
// filled from there.
void DashboardScreen::present(Figures f) {
  m_figures = std::move(f);
  const Figures& fig = m_figures;
  // The order must be that of the card table in KpiGrid.
  m_grid->setValues(
      {fig.todayRevenue, fig.todayProfit, fig.weekTotal, fig.monthTotal, fig.expensesTotal, fig.outstandingCredit});
  // Without sales the card is hidden, yet it is still filled, so nothing old shows when it comes
  // back.
  m_revenue->setVisible(fig.salesTotal > 0);
  m_revenue->set(fig.cashSales, fig.creditSales, fig.outstandingCredit, fig.inventoryValue);
  m_chart->setBars(fig.chart);
  m_alerts->set(fig.alertCount, fig.outOfStock, fig.lowStock);
  m_topProducts->setVisible(fig.productsSold);
  m_topProducts->set(fig.topProducts);
  m_recent->set(fig.recentSales);
}

// Resizes that come before the cards are complete are let go; the stage that makes the last card
// calls relayout() itself.
void DashboardScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_recent) relayout();  // the cards are all there
}

// Fits margins, gaps and directions to the width of the window, which can be wider than this
// screen. It needs the cards of the first three stages.
void DashboardScreen::relayout() {
  const int w = ResponsiveUtils::windowWidth(this);
  const int padding = int(ResponsiveUtils::padding(w));
  const int gap = int(ResponsiveUtils::spacing(w, 16, 20, 24));
  m_column->setContentsMargins(padding, padding, padding, padding);
  m_column->setSpacing(gap);
  // Three quarters of the gap between the cards: 16 gives 12, 20 gives 15 and 24 gives 18.
  m_grid->setGap(gap * 0.75);
  m_chartRow->setSpacing(gap);
  const bool desktop = ResponsiveUtils::isDesktop(w);
  m_chartRow->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Index 0 is the chart and 1 the alerts, in the order they were added. Side by side they share
  // the width about 3 to 2, so 1000 would be split into 600 and 400; stacked, neither stretches.
  m_chartRow->setStretch(0, desktop ? 3 : 0);
  m_chartRow->setStretch(1, desktop ? 2 : 0);
  // Side by side, each card keeps its own height at the top instead of being drawn out to the
  // taller one. Stacked, the alignment is cleared again so that each fills its place.
  m_chartRow->setAlignment(m_chartCard, desktop ? Qt::AlignTop : Qt::Alignment());
  m_chartRow->setAlignment(m_alerts, desktop ? Qt::AlignTop : Qt::Alignment());
  const int inner = int(ResponsiveUtils::padding(w, 18, 20));
  m_chartCard->layout()->setContentsMargins(inner, inner, inner, inner);
  // The cast holds because the second stage gives this card a column layout; another kind of
  // layout there would break it. A margin of 20 gives a spacing of 24.
  static_cast<QBoxLayout*>(m_chartCard->layout())->setSpacing(int(std::round(inner * 1.2)));
  m_chart->setStyle(SevenDayBarChart::Style{ResponsiveUtils::value(w, 24, 26, 28),
                                            ResponsiveUtils::value(w, 200, 240, 260), desktop ? 12 : 11});
}

void DashboardScreen::openSale(const Sale& sale) {
  if (const auto& opener = saleOpenerSeam()) return opener(this, sale);
  // Started and not waited for, so the click that led here returns at once.
  async::start(SaleDetailsDialog::show(this, m_container, sale), QStringLiteral("Sale details"));
}

QCoro::Task<void> DashboardScreen::openSalesHistory() {
  AppNavigator* navigator = AppNavigator::of(this);
  // With no navigator found for this screen there is nowhere to open the page, and the press does
  // nothing.
  if (!navigator) co_return;
  // The page's bar carries the title and the way back; the screen's own title would repeat it.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("salesHistoryPage"));
  page->setAttribute(Qt::WA_StyledBackground, true);
  auto* column = ui::column(0, page);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new PageAppBar(QStringLiteral("Sales History"), page));
  // Built at once, because the title looked for on the next line has to exist by then.
  auto* history = new SalesHistoryScreen(m_container, SalesHistoryScreen::Build::AtOnce, page);
  if (auto* inner = history->findChild<QLabel*>(QStringLiteral("salesHistoryTitle"))) inner->hide();
  // The history takes all the height the bar leaves.
  column->addWidget(history, 1);
  co_await navigator->push(page, slideRoute());
}
