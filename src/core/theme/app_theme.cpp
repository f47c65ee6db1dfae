/*
 * Turns two sets of colours, light and dark, into the palette and style sheets the application is
 * given. A theme is built once, at the first call of light() or dark(): its palette and gate sheet
 * at once, its whole sheet when styleSheet() is first asked for. The sheets are rule texts joined
 * in a fixed order and passed through fillTokens(), which puts the colours in. makeCurrent()
 * records which theme is in use, after takePlatformSnapshot() has noted whether the platform's own
 * palette is dark; that has to happen before a theme's palette is set on the application.
 */
#include "core/theme/app_theme.h"

#include "core/theme/app_colors.h"

#include <QGuiApplication>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

namespace {

// The sheet in four parts, in the order the whole sheet holds them; {name} tokens are
// replaced by the theme's colours. The sign-in gate's pages (labels, push and tool buttons,
// line edits and their menus, cards, a scroll area) can match rules of the first and third
// part only, so before the first frame the application holds those two alone (the gate's
// sheet): a rule that matches none of a page's widgets changes none of its looks, and the
// rules that do match come in the same order, so the page looks the same under either.
// A rule the gate's widgets may match goes in those parts, in its place.
constexpr const char* kGateRules = R"QSS(
QToolTip {
  color: {surface}; background: {text}; border: none; border-radius: 6px; padding: 6px 8px;
  font-size: 12px;
}

QLabel { background: transparent; }
QLabel[role="headline"] { font-size: 24px; font-weight: 800; }
QLabel[role="title"] { font-size: 20px; font-weight: 800; }
QLabel[role="subtitle"] { font-size: 16px; font-weight: 700; }
QLabel[role="caption"] { font-size: 12px; color: {mutedText}; }
QLabel[role="overline"] { font-size: 11px; font-weight: 700; color: {mutedText}; }
QLabel[tone="primary"] { color: {primary}; }
QLabel[tone="success"] { color: {secondary}; }
QLabel[tone="error"] { color: {error}; }
QLabel[tone="warning"] { color: {tertiary}; }
QLabel[tone="muted"] { color: {mutedText}; }
QLabel:disabled { color: {disabledText}; }

QFrame[card="true"] {
  background: {surface}; border: 1.5px solid {outline}; border-radius: 16px;
}
QFrame[surface="true"] { background: {surface}; border: none; }
QFrame[divider="true"] {
  background: {outline}; border: none; min-height: 1px; max-height: 1px;
}

QPushButton {
  min-height: 40px; padding: 0px 20px; border-radius: 12px;
  font-size: 14px; font-weight: 600;
  color: {text}; background: {surface}; border: 1px solid {strongOutline};
  outline: none;
}
QPushButton:hover { background: {fieldHover}; }
QPushButton:pressed { background: {field}; }
QPushButton:disabled { color: {disabledText}; border-color: {outline}; background: {surface}; }

QPushButton[variant="primary"] { color: {onPrimary}; background: {primary}; border: none; }
QPushButton[variant="primary"]:hover { background: {primaryHover}; }
QPushButton[variant="primary"]:pressed { background: {primaryPressed}; }
QPushButton[variant="primary"]:disabled { color: {disabledText}; background: {disabledFill}; }

QPushButton[variant="destructive"] { color: {onPrimary}; background: {error}; border: none; }
QPushButton[variant="destructive"]:hover { background: {errorHover}; }
QPushButton[variant="destructive"]:pressed { background: {errorPressed}; }
QPushButton[variant="destructive"]:disabled { color: {disabledText}; background: {disabledFill}; }

QPushButton[variant="outlined"] { color: {primary}; background: transparent; border: 1px solid {strongOutline}; }
QPushButton[variant="outlined"]:hover { background: {primaryTint}; border-color: {primary}; }
QPushButton[variant="outlined"]:pressed { background: {primaryTint}; }
QPushButton[variant="outlined"]:disabled { color: {disabledText}; border-color: {outline}; background: transparent; }

QPushButton[variant="outlined"][tone="error"] { color: {error}; border-color: {error}; }
QPushButton[variant="outlined"][tone="error"]:hover { background: transparent; border-color: {errorHover}; }

QPushButton[variant="text"] { color: {primary}; background: transparent; border: none; padding: 0px 12px; }
QPushButton[variant="text"]:hover { background: {primaryTint}; }
QPushButton[variant="text"]:pressed { background: {primaryTint}; }
QPushButton[variant="text"]:disabled { color: {disabledText}; background: transparent; }

QToolButton {
  color: {text}; background: transparent; border: none; border-radius: 10px; padding: 6px;
}
QToolButton:hover { background: {fieldHover}; }
QToolButton:pressed, QToolButton:checked { background: {primaryTint}; color: {primary}; }
QToolButton[variant="send"] { background: {primary}; border-radius: 20px; min-width: 28px; min-height: 28px; }
QToolButton[variant="send"]:hover { background: {primaryHover}; }
QToolButton[variant="icon"] { border-radius: 20px; min-width: 28px; min-height: 28px; }
QToolButton[variant="fab"] {
  color: {onPrimary}; background: {primary}; border: none; border-radius: 16px; padding: 0px;
  font-size: 14px; font-weight: 600;
}
QToolButton[variant="fab"][extended="true"] { padding: 0px 20px 0px 14px; }
QToolButton[variant="fab"]:hover { background: {primaryHover}; }
QToolButton[variant="fab"]:pressed { background: {primaryPressed}; }

QPushButton[chip="true"] {
  min-height: 0px; padding: 0px 14px; border-radius: 16px; font-weight: 600;
  color: {text}; background: transparent; border: 1px solid {strongOutline};
}
QPushButton[chip="true"]:hover { background: {primaryTint}; }
QPushButton[chip="true"]:checked { color: {onPrimary}; background: {primary}; border-color: {primary}; }
QPushButton[chip="true"][tone="warning"] { color: {tertiary}; border-color: {tertiary}; }
QPushButton[chip="true"][tone="warning"]:checked { color: {onPrimary}; background: {tertiary}; }
QPushButton[chip="true"][tone="error"] { color: {error}; border-color: {error}; }
QPushButton[chip="true"][tone="error"]:checked { color: {onPrimary}; background: {error}; }
QFrame[chip="true"] { background: transparent; border: 1px solid {strongOutline}; border-radius: 16px; }
QFrame[chip="true"][tone="error"] { border-color: {error}; }

QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit, QDateTimeEdit {
  color: {text}; background: {field};
  border: 2px solid transparent; border-radius: 12px;
  padding: 8px 12px; min-height: 22px;
  selection-background-color: {primary}; selection-color: {onPrimary};
  font-size: 14px;
}
QTextEdit, QPlainTextEdit { padding: 6px 8px; }
QLineEdit:hover, QTextEdit:hover, QPlainTextEdit:hover, QComboBox:hover, QSpinBox:hover,
QDoubleSpinBox:hover, QDateEdit:hover, QDateTimeEdit:hover { background: {fieldHover}; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QDateEdit:focus, QDateTimeEdit:focus { border-color: {primary}; background: {field}; }
QLineEdit[error="true"], QTextEdit[error="true"], QPlainTextEdit[error="true"],
QComboBox[error="true"] { border-color: {error}; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled,
QSpinBox:disabled, QDoubleSpinBox:disabled, QDateEdit:disabled {
  color: {disabledText}; background: {disabledFill};
}
)QSS";

// The form fields the gate has none of: drop-downs, spin boxes, check and radio boxes.
constexpr const char* kFieldRules = R"QSS(QComboBox { padding-right: 32px; }
QComboBox::drop-down {
  subcontrol-origin: padding; subcontrol-position: center right; width: 28px; border: none;
}
QComboBox::down-arrow, QDateEdit::down-arrow { image: url({chevronDown}); width: 14px; height: 14px; }
QComboBox::down-arrow:disabled { image: none; }
QAbstractSpinBox { padding-right: 28px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
  subcontrol-origin: border; width: 26px; border: none; background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 4px 4px 0px 0px; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin: 0px 4px 4px 0px; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover {
  background: {fieldHover}; border-radius: 6px;
}
QAbstractSpinBox::up-arrow { image: url({chevronUp}); width: 12px; height: 12px; }
QAbstractSpinBox::down-arrow { image: url({chevronDown}); width: 12px; height: 12px; }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::down-arrow:disabled { image: none; }
QComboBox QAbstractItemView {
  color: {text}; background: {surface}; border: 1px solid {outline}; border-radius: 10px;
  padding: 4px; outline: none;
  selection-background-color: {primaryTint}; selection-color: {text};
}

QCheckBox, QRadioButton { spacing: 10px; background: transparent; }
QCheckBox::indicator, QRadioButton::indicator {
  width: 16px; height: 16px; border: 2px solid {strongOutline}; background: {surface};
}
QCheckBox::indicator { border-radius: 5px; }
QRadioButton::indicator { border-radius: 10px; }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: {primary}; }
QCheckBox::indicator:checked {
  border-color: {primary}; background: {primary}; image: url(:/theme/check.svg);
}
QRadioButton::indicator:checked {
  border-color: {primary};
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5,
                              stop: 0 {primary}, stop: 0.5 {primary}, stop: 0.56 {surface}, stop: 1 {surface});
}
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled {
  border-color: {outline}; background: {disabledFill};
}
QCheckBox:disabled, QRadioButton:disabled { color: {disabledText}; }

)QSS";

// Menus (a line edit's own) and scroll areas, which the gate's pages have.
constexpr const char* kGateScrollRules = R"QSS(QMenu {
  color: {text}; background: {surface}; border: 1px solid {outline}; border-radius: 12px; padding: 6px;
}
QMenu::item { padding: 8px 24px 8px 12px; border-radius: 8px; background: transparent; }
QMenu::item:selected { background: {primaryTint}; }
QMenu::item:disabled { color: {disabledText}; }
QMenu[cardMenu="true"]::item:on { color: {error}; }
QMenu::separator { height: 1px; background: {outline}; margin: 4px 8px; }
QMenu::icon { padding-left: 8px; }

QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: {strongOutline}; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: {strongOutline}; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: {mutedText}; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }

)QSS";

// Everything else: lists, tabs, dialogs and each screen's own looks.
constexpr const char* kScreenRules = R"QSS(QProgressBar {
  background: {field}; border: none; border-radius: 4px; max-height: 8px; text-align: center;
  color: transparent;
}
QProgressBar::chunk { background: {primary}; border-radius: 4px; }

QListView, QTreeView, QTableView {
  color: {text}; background: {surface}; border: none; outline: none;
  selection-background-color: {primaryTint}; selection-color: {text};
  alternate-background-color: {background};
}
QListView#messageList { background: {chatBackground}; }
QListView[pageBehind="true"] { background: transparent; }

QHeaderView::section {
  color: {mutedText}; background: {surface}; border: none; border-bottom: 1px solid {outline};
  padding: 8px 10px; font-size: 12px; font-weight: 700;
}
QTableView { gridline-color: {outline}; }

QTabBar { outline: none; }
QTabBar::tab {
  color: {mutedText}; background: transparent; border: none; border-bottom: 2px solid transparent;
  padding: 10px 16px; font-weight: 600;
}
QTabBar::tab:hover { color: {text}; }
QTabBar::tab:selected { color: {primary}; border-bottom-color: {primary}; }
QTabWidget::pane { border: none; }

QDialog { background: {surface}; }

/* The expenses' three figure cards, tinted by what they show, the balance red when it is
   below nothing; and the words of the category chips. The cards' rules stand inside the
   expenses screen: the dashboard has a "Total Expenses" card of the same name, which looks
   like its five neighbours. */
#expensesScreen QFrame#totalExpensesCard { background: {red@10}; border: 1px solid {red@30}; border-radius: 14px; }
#expensesScreen QFrame#totalIncomeCard { background: {green@10}; border: 1px solid {green@30}; border-radius: 14px; }
#expensesScreen QFrame#netBalanceCard {
  background: {brandBlue@10}; border: 1px solid {brandBlue@30}; border-radius: 14px;
}
#expensesScreen QFrame#netBalanceCard[negative="true"] { background: {red@10}; border: 1px solid {red@30}; }
#expensesScreen QLabel#totalExpensesCardValue { color: {red}; font-weight: 700; }
#expensesScreen QLabel#totalIncomeCardValue { color: {green}; font-weight: 700; }
#expensesScreen QLabel#netBalanceCardValue { color: {brandBlue}; font-weight: 700; }
#expensesScreen QLabel#netBalanceCardValue[negative="true"] { color: {red}; }
QFrame[chip="true"] QLabel#chipText { font-weight: 600; }

/* The reports' menus: a chip of narrow windows, an entry of the side menu of wide ones, the
   lit one's look by :checked. A min-height here becomes the button's minimum height (plus
   its padding and border) over the fixed height it was given: a chip's 34 and its border
   make its 36 pixels, and a tile's is its whole 40. */
QPushButton[reportChip="true"] {
  background: transparent; border: 1px solid palette(mid); border-radius: 18px; padding: 0px 14px;
  min-height: 34px; font-size: 13px; font-weight: 600;
}
QPushButton[reportChip="true"]:checked { background: {brandBlue}; color: white; border: 1px solid {brandBlue}; }
QPushButton[reportTile="true"] {
  background: transparent; color: {text}; border: none; border-radius: 10px; padding: 0px 12px;
  text-align: left; font-size: 14px; font-weight: 500; min-height: 40px;
}
QPushButton[reportTile="true"]:hover { background: {field}; }
QPushButton[reportTile="true"]:checked { background: {primaryTint}; color: {primary}; font-weight: 800; }
QLabel#reportMenuCaption { font-size: 11px; font-weight: 800; letter-spacing: 1.2px; padding: 0px 12px 8px 12px; }

/* The reports' overview, by its widgets' names: a sheet of its own re-polished the whole
   page once more at every visit. {colour@NN} is the colour at NN % opacity. */
QFrame#overviewLivePill, QFrame#salesTrendLive, QFrame#salesByTypeLive, QFrame#totalRevenueMetricBadge,
QFrame#grossProfitMetricBadge, QFrame#totalExpensesMetricBadge, QFrame#unpaidCreditMetricBadge,
QFrame#stockValueMetricBadge { background: {green@14}; border-radius: 9px; }
QWidget#liveDot { background: {green}; border-radius: 3px; }
QLabel#liveTagText9, QLabel#liveTagText10, QLabel#liveTagText12 { color: {green}; font-weight: 800; }
QLabel#liveTagText9 { font-size: 9px; }
QLabel#liveTagText10 { font-size: 10px; }
QLabel#liveTagText12 { font-size: 12px; }
QLabel#overviewMetricTitle { font-size: 12px; font-weight: 600; }
QScrollArea#overviewReport QLabel#revenue { font-size: 13px; font-weight: 700; }
QLabel#breakdownCashAmount, QLabel#breakdownCreditAmount, QLabel#breakdownUnpaid,
QLabel#breakdownStockIn { font-size: 14px; font-weight: 700; }
QLabel#overviewCardTitle { font-size: 15px; font-weight: 700; }
QWidget#overviewSwatchGreen { background: {green}; border-radius: 2px; }
QWidget#overviewSwatchOrange { background: {orange}; border-radius: 2px; }
QLabel#overviewLegendName { font-size: 13px; }
QLabel#cashLegend, QLabel#creditLegend { font-size: 13px; font-weight: 600; }
QScrollArea#overviewReport QLabel#name { font-weight: 600; }
QLabel#overviewSubtitle[live="true"] { color: {green}; }
QFrame#overviewBanner { background: {red@10}; border: 1px solid {red@35}; border-radius: 10px; }
QLabel#overviewBannerText { color: {red}; }
QFrame#breakdownRule { background: {outline}; }
QLabel#breakdownUnpaid { color: {red}; }
QLabel#breakdownStockIn { color: {lightBlue}; }
QLabel#totalRevenueMetricIcon { background: {brandBlue@10}; border-radius: 8px; }
QLabel#totalRevenueMetricValue { color: {brandBlue}; font-size: 18px; font-weight: 700; }
QLabel#grossProfitMetricIcon { background: {green@10}; border-radius: 8px; }
QLabel#grossProfitMetricValue { color: {green}; font-size: 18px; font-weight: 700; }
QLabel#totalExpensesMetricIcon { background: {red@10}; border-radius: 8px; }
QLabel#totalExpensesMetricValue { color: {red}; font-size: 18px; font-weight: 700; }
QLabel#unpaidCreditMetricIcon { background: {orange@10}; border-radius: 8px; }
QLabel#unpaidCreditMetricValue { color: {orange}; font-size: 18px; font-weight: 700; }
QLabel#stockValueMetricIcon { background: {lightBlue@10}; border-radius: 8px; }
QLabel#stockValueMetricValue { color: {lightBlue}; font-size: 18px; font-weight: 700; }
QWidget#topProduct0 QLabel#rank, QWidget#topProduct1 QLabel#rank, QWidget#topProduct2 QLabel#rank,
QWidget#topProduct3 QLabel#rank, QWidget#topProduct4 QLabel#rank {
  border-radius: 11px; font-weight: 800; font-size: 11px;
}
QWidget#topProduct0 QLabel#rank { background: {orange@12}; color: {orange}; }
QWidget#topProduct1 QLabel#rank { background: {brandBlue@12}; color: {brandBlue}; }
QWidget#topProduct2 QLabel#rank { background: {green@12}; color: {green}; }
QWidget#topProduct3 QLabel#rank { background: {lightBlue@12}; color: {lightBlue}; }
QWidget#topProduct4 QLabel#rank { background: {purple@12}; color: {purple}; }
QWidget#topProduct0 QLabel#revenue { color: {orange}; }
QWidget#topProduct1 QLabel#revenue { color: {brandBlue}; }
QWidget#topProduct2 QLabel#revenue { color: {green}; }
QWidget#topProduct3 QLabel#revenue { color: {lightBlue}; }
QWidget#topProduct4 QLabel#revenue { color: {purple}; }

/* The chat's accounts strip: each tile's label in the dark shade of its tile's tint. */
QLabel#accountLabel[account="savings"] { color: {successText}; font-weight: 700; }
QLabel#accountLabel[account="income"] { color: {darkOrange}; font-weight: 700; }

/* The group settings' picture box keeps its 140 pixels: its 138 and its border (a
   min-height beats the fixed height, as above); so does the product form's. */
QPushButton#groupImageBox { min-height: 138px; max-height: 138px; }
QPushButton#imagePickerBox { min-height: 138px; max-height: 138px; padding: 0px; }

/* Buttons whose tone carries a meaning: a text button that removes something, green for
   money coming in, M-Pesa's green. At equal weight they win over the variants' states by
   coming after them. */
QPushButton[variant="text"][tone="error"] { color: {red}; }
QPushButton[variant="primary"][tone="success"] { color: {onPrimary}; background: {green}; border: none; }
QPushButton[variant="primary"][tone="success"]:hover { background: {greenHover}; }
QPushButton[variant="primary"][tone="success"]:disabled { color: {onPrimary}; background: {greenDisabled}; }
QPushButton[variant="primary"][tone="mpesa"] { background: {mpesaGreen}; border-color: {mpesaGreen}; }

/* Each screen's own looks, by its widgets' names (a rule keyed by a name is looked at only
   by the widget of that name) or by a property; a name another screen might reuse stands
   under its parent's. */
QLabel#todayRevenueCardBadge { background: {brandBlue@12}; border-radius: 8px; }
QLabel#todayProfitCardBadge { background: {green@12}; border-radius: 8px; }
QLabel#thisWeekCardBadge { background: {lightBlue@12}; border-radius: 8px; }
QLabel#thisMonthCardBadge { background: {purple@12}; border-radius: 8px; }
QLabel#totalExpensesCardBadge { background: {red@12}; border-radius: 8px; }
QLabel#outstandingCreditCardBadge { background: {orange@12}; border-radius: 8px; }
QLabel#cashSalesRowDot { background: {green}; border-radius: 4px; }
QLabel#creditSalesRowDot { background: {orange}; border-radius: 4px; }
QLabel#unpaidCreditRowDot { background: {red}; border-radius: 4px; }
QLabel#inventoryValueRowDot { background: {brandBlue}; border-radius: 4px; }
#recentSaleRow > QLabel#cashBadge { background: {green@14}; border-radius: 20px; }
#recentSaleRow > QLabel#creditBadge { background: {orange@14}; border-radius: 20px; }

/* The reports' period bar: a chip's look by :checked, the box's and label's by their
   `set` property, so a change of period re-polishes at most those two. A chip's
   min-height and border make its 32 pixels, which a layout cannot squeeze. */
QFrame#reportPeriodBar { background: {surface}; border: none; border-bottom: 1px solid {outline}; }
#reportPeriodBar QFrame#periodBox { background: {field}; border: 1px solid {outline}; border-radius: 12px; }
#reportPeriodBar QFrame#periodBox[set="true"] { background: {brandBlue@10}; border: 1px solid {brandBlue}; }
#reportPeriodBar QLabel#periodLabel { color: {text}; }
#reportPeriodBar QLabel#periodLabel[set="true"] { color: {brandBlue}; }
QPushButton#periodChip_all, QPushButton#periodChip_today, QPushButton#periodChip_7days,
QPushButton#periodChip_30days, QPushButton#periodChip_month {
  background: transparent; color: {text}; border: 1px solid {strongOutline}; border-radius: 16px;
  padding: 0px 14px; min-height: 30px; font-weight: 600;
}
QPushButton#periodChip_all:checked, QPushButton#periodChip_today:checked, QPushButton#periodChip_7days:checked,
QPushButton#periodChip_30days:checked, QPushButton#periodChip_month:checked {
  background: {brandBlue}; color: white; border: 1px solid {brandBlue};
}
QFrame#profitResult[loss="false"] { background: {green@10}; border-radius: 12px; }
QFrame#profitResult[loss="true"] { background: {red@10}; border-radius: 12px; }
QFrame#grossMarginBar { background: {brandBlue}; border-radius: 2px; }
QFrame#netMarginBar { background: {green}; border-radius: 2px; }
QFrame#netMarginBar[loss="true"] { background: {red}; }
QFrame#expenseRatioBar { background: {orange}; border-radius: 2px; }

/* The chat's group details and composer. */
QWidget#groupInfoHeader { background: {primary@12}; border-bottom: 1px solid {outline}; }
QWidget#replyStripe { background: palette(highlight); border-radius: 1px; }
QWidget#accountTile { border-radius: 10px; }
QWidget#accountTile[account="savings"] { background: {green@12.2}; }
QWidget#accountTile[account="income"] { background: {orange@12.2}; }

/* Sales: the point of sale's cart and customer search, the history's period, a sale's details. */
#customerEntry > QLabel#customerAvatar {
  background: {primaryTint}; color: {primary}; border-radius: 20px; font-weight: 700;
}
#cartCustomerRow > QLabel#cartCustomerIcon { background: {primaryTint}; border-radius: 10px; }
QLabel#posCartBadge {
  background: {red}; color: white; border-radius: 9px; font-size: 11px; font-weight: 700; padding: 0px 4px;
}
QPushButton#periodButton[active="true"], QPushButton#periodButton[active="false"] {
  border-radius: 12px; padding: 0px 12px; font-size: 12px; font-weight: 600; min-height: 0px;
}
QPushButton#periodButton[active="true"] { background: {brandBlue@12}; color: {brandBlue}; border: 1px solid {brandBlue}; }
QPushButton#periodButton[active="false"] { background: transparent; border: 1px solid palette(mid); }
#saleDetails QFrame#divider { background: palette(mid); border: none; }
#saleDetails > QFrame#saleSummaryCard { border: 1px solid palette(mid); border-radius: 14px; }

/* Customers: a statement's pill, green once cleared. */
QLabel#statementPill[due="false"], QLabel#statementPill[due="true"] {
  color: white; border-radius: 14px; padding: 4px 12px;
}
QLabel#statementPill[due="false"] { background: {green}; }
QLabel#statementPill[due="true"] { background: {red}; }

/* Settings. */
#categoryCard > QLabel#categoryIcon { background: {primaryTint}; border-radius: 10px; }
QLabel#currencySymbol {
  background: {primaryTint}; color: {brandBlue}; border-radius: 10px; font-weight: 700; font-size: 15px;
}
QLabel#currencySymbol[selected="true"] { background: {brandBlue}; color: white; }
QFrame#directPrintBadge { background: {brandBlue@11.76}; border-radius: 10px; }
QFrame#directPrintWarning { background: {red@15.69}; border-radius: 12px; }
QToolButton#changePhotoButton {
  background: {brandBlue}; border: 2px solid {surface}; border-radius: 19px;
  padding: 0px; min-width: 0px; min-height: 0px;
}
QFrame#receiptPreview { border: 1px solid {strongOutline}; border-radius: 8px; }

/* M-Pesa's paybill page. */
QFrame#mpesaPaybillBox { background: {mpesaGreen@8}; border: 1px solid {mpesaGreen@35}; border-radius: 12px; }
QLabel#paybillNote { color: {orangeNote}; background: {orange@12}; border-radius: 8px; padding: 8px; }

/* The date range picker: the day under the keyboard's cursor, the navigation bar and its
   arrows. Days that cannot be chosen (outside the bounds, or of another month) take the
   view's disabled colour, which the theme's colour for lists would otherwise be. */
#dateRangeCalendar QAbstractItemView#qt_calendar_calendarview:disabled { color: {disabledText}; }
#dateRangeCalendar QToolButton#qt_calendar_prevmonth, #dateRangeCalendar QToolButton#qt_calendar_nextmonth,
#dateRangeCalendar QToolButton#qt_calendar_monthbutton, #dateRangeCalendar QToolButton#qt_calendar_yearbutton {
  color: white; background: transparent; border: none; font-weight: 700; padding: 4px 8px;
}
#dateRangeCalendar QToolButton#qt_calendar_prevmonth:hover, #dateRangeCalendar QToolButton#qt_calendar_nextmonth:hover,
#dateRangeCalendar QToolButton#qt_calendar_monthbutton:hover, #dateRangeCalendar QToolButton#qt_calendar_yearbutton:hover {
  background: rgba(255, 255, 255, 40);
}
#dateRangeCalendar QToolButton#qt_calendar_prevmonth::menu-indicator,
#dateRangeCalendar QToolButton#qt_calendar_nextmonth::menu-indicator,
#dateRangeCalendar QToolButton#qt_calendar_monthbutton::menu-indicator,
#dateRangeCalendar QToolButton#qt_calendar_yearbutton::menu-indicator { image: none; width: 0px; }
#dateRangeCalendar QSpinBox#qt_calendar_yearedit {
  color: white; background: transparent; border: none; font-weight: 700;
  selection-background-color: rgba(255, 255, 255, 60);
}
)QSS";

// What the widgets tinted by a named colour share whatever the colour: written once, for
// any `accent` a widget has (a widget whose colour has no name has the property null,
// which no attribute selector matches, as it matches none of the rules below).
constexpr const char* kAccentCommonRules = R"QSS(
ReportStat[accent], #entryDetails > QLabel#entryIcon[accent], #entryDetails > QFrame#amountPanel[accent] {
  border-radius: 12px;
}
QWidget#dateRangeHeader[accent] { border-top-left-radius: 24px; border-top-right-radius: 24px; }
#dateRangeHeader[accent] > QLabel#dateRangeTitle, #dateRangeHeader[accent] > QLabel#dateRangeText {
  color: white;
}
#dateRangeCalendar[accent] QAbstractItemView#qt_calendar_calendarview { selection-color: white; outline: 0; }
#dateRangeCalendar[accent] QWidget#qt_calendar_navigationbar { border-radius: 10px; }
QPushButton#dateRangeSave[accent] { color: white; border: none; }
QPushButton#dateRangeSave[accent]:disabled { background: {disabledFill}; color: {disabledText}; }
)QSS";

// The colour itself, written once for every named colour: {accent} (and {accent@NN}) is
// the colour, {key} its name as AppTheme::accentName gives it. Each copy costs the sheet's
// parse at the first polish, so a copy holds only what differs by colour, each value once.
constexpr const char* kAccentRules = R"QSS(
ReportStat[accent="{key}"] { background: {accent@10}; border: 1px solid {accent@25}; }
#entryDetails > QLabel#entryIcon[accent="{key}"] { background: {accent@12}; }
#entryDetails > QFrame#amountPanel[accent="{key}"] { background: {accent@8}; }
QWidget#dateRangeHeader[accent="{key}"], #dateRangeCalendar[accent="{key}"] QWidget#qt_calendar_navigationbar,
QPushButton#dateRangeSave[accent="{key}"] {
  background: {accent};
}
#dateRangeCalendar[accent="{key}"] QAbstractItemView#qt_calendar_calendarview {
  selection-background-color: {accent};
}
)QSS";

// The colours AppTheme::accentName names, by those names.
const std::pair<const char*, const QColor*> kAccents[] = {
    {"brandBlue", &AppColors::brandBlue}, {"green", &AppColors::green},         {"red", &AppColors::red},
    {"orange", &AppColors::orange},       {"lightBlue", &AppColors::lightBlue}, {"purple", &AppColors::purple},
    {"mpesaGreen", &AppColors::mpesaGreen},
};

// The rules with their tokens filled in for a theme: {name} is the colour, {name@NN} the
// colour at NN % opacity (with a fraction where the shade must come out at one byte's
// value: @11.76 is 30 of 255, @12 is 31), {chevronDown} and {chevronUp} the arrows' pictures.
// One pass over the text: a token is a brace, a name's letters, then a closing brace or an
// `@`; any other brace (a rule's own) and an unknown name are copied as they are.
QString fillTokens(const QString& rules, const ThemeColors& c, bool dark) {
  // The names a token may use. They are compared whole, so `text` does not catch `mutedText` and
  // the order of the rows does not matter. Rows that read `c` follow the theme, the named colours
  // such as green are the same in both, and some hover and pressed rows pick their shade by
  // `dark`. A token with no row here stays in the sheet as raw text, so a new token needs its row
  // first.
  const std::pair<QLatin1String, QColor> colours[] = {
      {QLatin1String("background"), c.background},
      {QLatin1String("surface"), c.surface},
      {QLatin1String("text"), c.text},
      {QLatin1String("mutedText"), c.mutedText},
      {QLatin1String("outline"), c.outline},
      {QLatin1String("strongOutline"), c.strongOutline},
      {QLatin1String("field"), c.field},
      {QLatin1String("fieldHover"), c.fieldHover},
      {QLatin1String("primaryTint"), c.primaryTint},
      {QLatin1String("primaryHover"), dark ? AppColors::brandBlueHover : AppColors::brandBluePressed},
      {QLatin1String("primaryPressed"), dark ? AppColors::brandBluePressed : AppColors::brandBlueDeep},
      {QLatin1String("errorHover"), dark ? AppColors::redHover : AppColors::redPressed},
      {QLatin1String("errorPressed"), AppColors::redPressed},
      {QLatin1String("disabledText"), c.disabledText},
      {QLatin1String("disabledFill"), c.disabledFill},
      {QLatin1String("primary"), c.primary},
      {QLatin1String("onPrimary"), c.onPrimary},
      {QLatin1String("secondary"), c.secondary},
      {QLatin1String("error"), c.error},
      {QLatin1String("tertiary"), c.tertiary},
      {QLatin1String("chatBackground"), dark ? AppColors::chatDarkBackground : c.surface},
      {QLatin1String("brandBlue"), AppColors::brandBlue},
      {QLatin1String("green"), AppColors::green},
      {QLatin1String("red"), AppColors::red},
      {QLatin1String("orange"), AppColors::orange},
      {QLatin1String("lightBlue"), AppColors::lightBlue},
      {QLatin1String("purple"), AppColors::purple},
      {QLatin1String("successText"), AppColors::successText},
      {QLatin1String("darkOrange"), AppColors::darkOrange},
      {QLatin1String("mpesaGreen"), AppColors::mpesaGreen},
      {QLatin1String("greenHover"), AppColors::green.lighter(110)},
      {QLatin1String("greenDisabled"), AppColors::green.lighter(140)},
      {QLatin1String("orangeNote"), AppColors::orange.darker(115)},
  };
  // A style sheet cannot tint a picture, so the arrows come as one SVG for each theme: a dark
  // theme's {chevronDown} becomes :/theme/chevron-down-dark.svg.
  const QString marks = dark ? QStringLiteral("dark") : QStringLiteral("light");
  const QString chevronDown = QStringLiteral(":/theme/chevron-down-%1.svg").arg(marks);
  const QString chevronUp = QStringLiteral(":/theme/chevron-up-%1.svg").arg(marks);
  // ASCII letters only. A rule's own brace is followed by a space or a line break and so has no
  // name at all, which is how `QMenu {` is told from `{text}`; a digit in a new token's name would
  // end the name early and leave the token unfilled.
  const auto isNameLetter = [](QChar ch) { return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z'); };

  // The pieces below are views into `rules`, which the caller keeps alive for the whole call, so
  // cutting out a name or a stretch copies nothing.
  const QStringView text(rules);
  QString out;
  // Colours are often longer than their tokens ({red} is 5 characters, its #rrggbb 7), so an
  // eighth is added: 8000 characters reserve 9000. A wrong guess only costs another allocation.
  out.reserve(text.size() + text.size() / 8);
  // Where the text not yet written to `out` begins. It moves only when a token is replaced, so a
  // brace that is passed over needs no copying of its own.
  qsizetype copied = 0;
  // Goes from one opening brace to the next. After a `continue` the search resumes one character
  // on, so a token inside a rule's block, as in `QLabel { color: {text}; }`, is still found.
  for (qsizetype at = text.indexOf(u'{'); at >= 0; at = text.indexOf(u'{', at + 1)) {
    // Ends on the first character after the name: for `{green@10}` with its brace at 0, that is 6,
    // the `@`.
    qsizetype end = at + 1;
    while (end < text.size() && isNameLetter(text[end])) ++end;
    // Three ways not to be a token: no letter after the brace, the text ending within the name, or
    // a name followed by something other than `}` or `@`. The length test stands before text[end]
    // is read, which would otherwise reach past the end.
    if (end == at + 1 || end >= text.size() || (text[end] != u'}' && text[end] != u'@')) continue;
    // For a plain token this is `end` itself; for a shaded one it is the brace after the number, 9
    // in `{green@10}`.
    const qsizetype close = text.indexOf(u'}', end);
    // Without a closing brace from here on, no later token can be complete either, so the loop
    // stops and the rest is copied as it stands.
    if (close < 0) break;
    const QStringView name = text.sliced(at + 1, end - at - 1);
    const bool shaded = text[end] == u'@';
    QString value;
    // Only the plain form names a picture. An arrow with an opacity would fall through to the
    // colours, match none and stay as it is.
    if (!shaded && name == QLatin1String("chevronDown")) {
      value = chevronDown;
    } else if (!shaded && name == QLatin1String("chevronUp")) {
      value = chevronUp;
    } else {
      // Compares with case, so `{Green}` finds nothing where `{green}` does; the pointer is the
      // array's end when no row fits.
      const auto* colour =
          std::find_if(std::begin(colours), std::end(colours), [&](const auto& entry) { return name == entry.first; });
      // `copied` has not moved, so the unknown token goes out unchanged with the stretch around
      // it, braces included.
      if (colour == std::end(colours)) continue;
      if (shaded) {
        // The text between `@` and the closing brace, read with a decimal point whatever the
        // user's language: `12.2` gives 12.2, and withAlpha() gets 0.122. Text that is no number
        // reads as 0.
        const double percent = text.sliced(end + 1, close - end - 1).toDouble();
        // Qt writes this form as #AARRGGBB, alpha first, and its style sheets read eight digits
        // the same way; an alpha of 31 starts the value with 1f. The order differs from the web's,
        // where alpha comes last.
        value = AppColors::withAlpha(colour->second, percent / 100.0).name(QColor::HexArgb);
      } else {
        // Six digits carry no alpha, so a theme colour that is itself translucent would come out
        // opaque here.
        value = colour->second.name(QColor::HexRgb);
      }
    }
    out += text.sliced(copied, at - copied);
    out += value;
    // Both positions move past the closing brace: `copied` so the token's own text is left out,
    // `at` so the search goes on after it. The value put in goes to `out` alone and is not
    // searched again, so a value cannot bring in a further token.
    copied = close + 1;
    at = close;
  }
  // What follows the last token, or the whole text when none was replaced. `copied` may equal the
  // text's length, which gives an empty piece.
  out += text.sliced(copied);
  return out;
}

// The whole sheet: every part in order, then the accents' rules.
QString wholeSheet(const ThemeColors& c, bool dark) {
  // The order is part of the look: where two rules weigh the same, the later one wins. The
  // screens' rules therefore come after the general buttons they change, and the field rules come
  // after the gate's first part, so the `padding-right: 32px` of a drop-down in kFieldRules
  // overrides the padding that kGateRules gives it.
  QString qss = QString::fromUtf8(kGateRules) + QString::fromUtf8(kFieldRules) + QString::fromUtf8(kGateScrollRules) +
                QString::fromUtf8(kScreenRules) + QString::fromUtf8(kAccentCommonRules);
  // One copy of the rules for each named colour. They are joined to the sheet before its tokens
  // are filled, so the copies go through the same fillTokens() pass as the rest.
  for (const auto& accent : kAccents) {
    QString rules = QString::fromUtf8(kAccentRules);
    // The name has to be in place before fillTokens(), whose table has no `key`. For green,
    // `[accent="{key}"]` becomes `[accent="green"]`, which is the string accentName() returns for
    // that colour.
    rules.replace(QLatin1String("{key}"), QLatin1String(accent.first));
    // The pattern has no closing brace, so it catches both forms: `{accent}` becomes `{green}` and
    // `{accent@10}` becomes `{green@10}`, tokens that fillTokens() then fills. A colour added to
    // kAccents therefore needs a row of the same name in fillTokens(), or its rules keep the raw
    // token.
    rules.replace(QLatin1String("{accent"), u'{' + QLatin1String(accent.first));
    qss += rules;
  }
  return fillTokens(qss, c, dark);
}

// The parts the sign-in gate's pages can match, in the whole sheet's order.
QString gateSheet(const ThemeColors& c, bool dark) {
  // Leaves out the field and screen rules and the accents. A widget that needs one of those goes
  // without it under this sheet, until applyWholeSheet() swaps the sheet.
  return fillTokens(QString::fromUtf8(kGateRules) + QString::fromUtf8(kGateScrollRules), c, dark);
}

// Covers what takes its colour from the palette rather than from a token: icons made without a
// colour, which read WindowText as they are painted, and the sheet's own `palette(mid)` and
// `palette(highlight)`. A change of a role here can therefore show in places where the sheet's
// text did not change.
QPalette buildPalette(const ThemeColors& c) {
  QPalette p;
  // Setting a role for one group leaves the others alone, so each group is filled in turn.
  // Inactive gets the same colours as Active, so a window does not change its look when it loses
  // the focus.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    // Shared by the three roles that draw ordinary words, so disabled text has one shade on
    // windows, in fields and on buttons. GlyphIconEngine takes its disabled colour from the same
    // role.
    const QColor text = disabled ? c.disabledText : c.text;
    p.setColor(group, QPalette::Window, c.background);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, c.surface);
    // The rules for lists, trees and tables in kScreenRules set an alternate colour of their own,
    // {background}, so under the whole sheet their alternate rows do not come from this role.
    p.setColor(group, QPalette::AlternateBase, c.field);
    p.setColor(group, QPalette::Text, text);
    // Muted so that a hint does not read as typed text; in a disabled field both have the disabled
    // shade.
    p.setColor(group, QPalette::PlaceholderText, disabled ? c.disabledText : c.mutedText);
    p.setColor(group, QPalette::Button, c.surface);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, c.onPrimary);
    // A disabled selection drops to the disabled fill, with its text below, rather than keeping
    // the primary colour. The `palette(highlight)` of the sheet's replyStripe rule reads this
    // role.
    p.setColor(group, QPalette::Highlight, disabled ? c.disabledFill : c.primary);
    p.setColor(group, QPalette::HighlightedText, disabled ? c.disabledText : c.onPrimary);
    // Tooltips are inverted, the text colour as the ground and the surface colour for the words,
    // the same pair the QToolTip rule in kGateRules uses; change them together.
    p.setColor(group, QPalette::ToolTipBase, c.text);
    p.setColor(group, QPalette::ToolTipText, c.surface);
    p.setColor(group, QPalette::Link, c.primary);
    p.setColor(group, QPalette::LinkVisited, c.primary);
    p.setColor(group, QPalette::Light, c.surface);
    p.setColor(group, QPalette::Midlight, c.outline);
    // The `palette(mid)` borders in kScreenRules, such as the report chips', come from here, so
    // this role sets the outline of those controls too.
    p.setColor(group, QPalette::Mid, c.strongOutline);
    p.setColor(group, QPalette::Dark, c.strongOutline);
    // The one colour here that is not taken from `c`, so it is the same in both themes.
    p.setColor(group, QPalette::Shadow, AppColors::paletteShadow);
  }
  return p;
}

// Designated initialisers have to follow the order in which the struct declares its members, so a
// new colour goes in at its declared place, here and in darkColors().
ThemeColors lightColors() {
  return ThemeColors{
      .background = AppColors::lightBackground,
      .surface = AppColors::lightSurface,
      .text = AppColors::lightText,
      .mutedText = AppColors::lightMutedText,
      .outline = AppColors::lightOutline,
      .strongOutline = AppColors::lightStrongOutline,
      .field = AppColors::lightField,
      .fieldHover = AppColors::lightFieldHover,
      .primaryTint = AppColors::lightPrimaryTint,
      .disabledText = AppColors::lightDisabledText,
      .disabledFill = AppColors::lightDisabledFill,
      .primary = AppColors::brandBlue,
      .onPrimary = AppColors::white,
      .secondary = AppColors::green,
      .error = AppColors::red,
      .tertiary = AppColors::orange,
  };
}

// The first eleven colours have dark values of their own; the last five, primary to tertiary, are
// the same as in lightColors(). For primary and error the themes still differ in the hover shades,
// which fillTokens() picks by `dark`.
ThemeColors darkColors() {
  return ThemeColors{
      .background = AppColors::darkBackground,
      .surface = AppColors::darkSurface,
      .text = AppColors::darkText,
      .mutedText = AppColors::darkMutedText,
      .outline = AppColors::darkOutline,
      .strongOutline = AppColors::darkStrongOutline,
      .field = AppColors::darkField,
      .fieldHover = AppColors::darkFieldHover,
      .primaryTint = AppColors::darkPrimaryTint,
      .disabledText = AppColors::darkDisabledText,
      .disabledFill = AppColors::darkDisabledFill,
      .primary = AppColors::brandBlue,
      .onPrimary = AppColors::white,
      .secondary = AppColors::green,
      .error = AppColors::red,
      .tertiary = AppColors::orange,
  };
}

// Points at a theme owned elsewhere and is null until makeCurrent() is called; current() answers
// with light() meanwhile. Nothing here deletes it.
const AppTheme* g_current = nullptr;

// Taken before the first theme replaces the application palette.
std::optional<bool>& platformDarkSnapshot() {
  // Three states: empty until a reading was possible, then true or false for good. Being a local
  // static, it is made at the first call and does not depend on the order in which the program's
  // globals are set up.
  static std::optional<bool> snapshot;
  return snapshot;
}

void takePlatformSnapshot() {
  auto& snapshot = platformDarkSnapshot();
  // The first reading stands: after a theme is applied the palette is the theme's own, and reading
  // again would only report that theme. Without an application there is no palette to go by, so
  // nothing is stored and a later call tries again.
  if (snapshot || !qApp) return;
  const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
  // Lightness runs from 0 to 1. A window of #202020 has 32 / 255, about 0.13, and counts as dark;
  // one of #f0f0f0 has about 0.94 and counts as light. Exactly 0.5 is light.
  snapshot = window.lightnessF() < 0.5;
}

}  // namespace

// The palette and the gate sheet read m_colors, not the parameter, so the class has to declare
// m_colors before them: members are set up in declaration order, whatever the order written here.
// The gate sheet is built now, ready for the first frame; the whole sheet is left to styleSheet(),
// so a start that shows only the gate does not pay for it.
AppTheme::AppTheme(Brightness brightness, ThemeColors colors)
    : m_brightness(brightness), m_colors(colors), m_palette(buildPalette(m_colors)),
      m_gateStyleSheet(gateSheet(m_colors, brightness == Brightness::Dark)) {}

// Hands out a reference to the stored sheet, which stays good as long as the theme does; for
// light() and dark() that is until the process ends.
const QString& AppTheme::styleSheet() const {
  // Built at the first call and kept, although the method is const. Nothing guards the first
  // build, so it belongs on one thread. The text is not built again, so it holds the colours the
  // theme had at that call.
  if (!m_styleSheet) m_styleSheet = wholeSheet(m_colors, isDark());
  return *m_styleSheet;
}

// One object for the whole process, made at the first call; C++ lets only one thread make it.
// Being static it has a lasting address, which is what makeCurrent() keeps.
const AppTheme& AppTheme::light() {
  static const AppTheme theme(Brightness::Light, lightColors());
  return theme;
}

// Made only when first asked for, so a process that stays light does not build the dark palette
// and gate sheet.
const AppTheme& AppTheme::dark() {
  static const AppTheme theme(Brightness::Dark, darkColors());
  return theme;
}

// Usable before a theme was set: such a call may build the light theme, but it does not make it
// current, so g_current stays null.
const AppTheme& AppTheme::current() { return g_current ? *g_current : light(); }

// The way back from a colour to its name in kAccents. The name is what a widget's `accent`
// property has to hold for kAccentRules to match it: the colour green gives "green", and the
// widget takes the rules written with accent="green".
QString AppTheme::accentName(const QColor& color) {
  // kAccents holds addresses, so the colours are read at the time of the call. The comparison
  // takes in the alpha as well, so a see-through shade of green has no name; were two rows the
  // same colour, the first would win.
  for (const auto& [key, named] : kAccents)
    if (*named == color) return QString::fromLatin1(key);
  // A null string rather than an error: a colour without a name is an ordinary case, and
  // kAccentRules has no copy for it.
  return {};
}

bool AppTheme::platformPrefersDark() {
  takePlatformSnapshot();
  // Before there is an application the reading is missing and the answer is false, which means
  // light; that false is not stored, so a later call can still answer true.
  return platformDarkSnapshot().value_or(false);
}

// Only records the theme; the palette, font and sheet are set by apply(), which calls this first.
void AppTheme::makeCurrent(const AppTheme& theme) {
  // Has to come before apply() sets the theme's palette: a first reading taken after that would
  // see the theme's window colour instead of the platform's.
  takePlatformSnapshot();
  // Keeps the address, not a copy, so the theme has to outlive its use as the current one; light()
  // and dark() do, a local AppTheme would not.
  g_current = &theme;
}
