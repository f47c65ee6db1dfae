/*
 * Takes the cart from a pressed button to a recorded sale and its receipt. Paying asks for a
 * method first: cash then goes straight to postSale, M-Pesa reaches it from the payment sheet's
 * success callback, and credit skips the question. All three paths meet in postSale, which
 * records, closes the sheet or pushed page holding the panel, and then prints or opens the success
 * dialog. Because a question or a payment may outlast the widgets that began it, panel and window
 * travel as QPointers and are tested after each wait. The container goes by reference or plain
 * pointer, so it must outlive the whole flow.
 */
#include "features/sales/presentation/widgets/checkout_flow.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/printing_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/formatters.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"
#include "features/customers/providers/customers_provider.h"
#include "features/sales/providers/cart_provider.h"
#include "features/sales/services/checkout.h"
#include "features/settings/providers/settings_provider.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/mpesa_payment_sheet.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/success_check.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/ui.h"

#include <QGraphicsEffect>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

constexpr char32_t kCashIcon = LineIcon::MoneyRecive;
constexpr char32_t kMpesaIcon = LineIcon::Mobile;
constexpr char32_t kChevron = LineIcon::ArrowRight2;
constexpr char32_t kA4Icon = LineIcon::DocumentText;
constexpr char32_t kThermalIcon = LineIcon::Printer;

// The one slot for a replacement factory, returned by reference so that setMpesaFactory can assign
// into it. As a function-local static it is made on first use, whatever the order of static
// initialisation elsewhere.
CheckoutFlow::MpesaFactory& mpesaOverride() {
  static CheckoutFlow::MpesaFactory factory;
  return factory;
}

std::shared_ptr<MpesaService> mpesaFor(state::ProviderContainer& container) {
  // An empty std::function tests false, so with nothing set the real client is made. The slot is
  // read on each call: a factory set later reaches only sheets opened after it.
  if (mpesaOverride()) return mpesaOverride()(container);
  return std::make_shared<MpesaService>(container.read(apiServiceProvider));
}

std::optional<QString> activeGroupName(state::ProviderContainer& container) {
  const auto& group = container.read(groupProvider).state().activeGroup;
  if (!group) return std::nullopt;
  return group->name;
}

// A card of the theme's surface with rounded corners, at most `maxWidth` wide.
class Card : public QFrame {
 public:
  Card(int maxWidth, int radius, QWidget* parent = nullptr) : QFrame(parent), m_maxWidth(maxWidth), m_radius(radius) {
    setMaximumWidth(maxWidth);
  }
  // Asks for the full width rather than the contents' own, so that a card with short texts is not
  // narrower than one with long texts. The height still follows the contents.
  [[nodiscard]] QSize sizeHint() const override { return {m_maxWidth, QFrame::sizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::current().colors().surface);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
  }

 private:
  int m_maxWidth;
  int m_radius;
};

// One way of paying: its icon on a tint of its colour, its title over its subtitle, and
// a chevron; the whole row is the button.
class MethodTile : public PaintedButton {
 public:
  MethodTile(char32_t icon, QColor color, const QString& title, const QString& subtitle, QWidget* parent)
      : PaintedButton(parent), m_icon(icon), m_color(std::move(color)), m_title(title), m_subtitle(subtitle) {
    setFixedHeight(76);
    setMinimumWidth(240);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& colors = AppTheme::current().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side puts the 1-wide outline on pixel centres, so it is crisp and
    // not cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(underMouse() ? m_color : colors.outline, 1));
    p.setBrush(isDown() ? AppColors::withAlpha(m_color, 0.10) : colors.surface);
    p.drawRoundedRect(r, 14, 14);
    const QRectF box(14, (height() - 44) / 2.0, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(m_color, 0.14));
    p.drawRoundedRect(box, 12, 12);
    const QPixmap glyph = AppIcons::line(m_icon).pixmap(24, m_color, devicePixelRatioF());
    p.drawPixmap(QPointF(box.center().x() - 12, box.center().y() - 12), glyph);
    QFont title = font();
    title.setPixelSize(15);
    title.setBold(true);
    p.setFont(title);
    p.setPen(colors.text);
    const qreal textLeft = box.right() + 14;
    // The 40 kept free at the right is for the chevron. In a tile 340 wide the icon box ends at
    // 58, the text runs from 72 to 300 and the chevron starts at 308.
    const qreal textWidth = width() - textLeft - 40;
    // The subtitle wraps onto a second line in a narrow window rather than being cut.
    QFont sub = font();
    sub.setPixelSize(12);
    const QFontMetrics subMetrics(sub);
    // Measured with the font, width and wrap flag used for drawing below; if they differed, the
    // height would not fit the lines drawn. The 100 is only room to wrap in, and the result is the
    // height really needed.
    const QRect subBox = subMetrics.boundingRect(QRect(0, 0, int(textWidth), 100), Qt::TextWordWrap, m_subtitle);
    // Title and subtitle are centred as one block. A subtitle 15 high gives 20 + 2 + 15 = 37 and a
    // top of 19.5 in the 76-high tile; wrapped to 30 high it gives 52 and a top of 12.
    const qreal block = 20 + 2 + subBox.height();
    const qreal top = (height() - block) / 2.0;
    p.drawText(QRectF(textLeft, top, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, m_title);
    p.setFont(sub);
    p.setPen(colors.mutedText);
    p.drawText(QRectF(textLeft, top + 22, textWidth, subBox.height()), Qt::AlignLeft | Qt::TextWordWrap, m_subtitle);
    const QPixmap chevron = AppIcons::line(kChevron).pixmap(18, colors.mutedText, devicePixelRatioF());
    p.drawPixmap(QPointF(width() - 32, height() / 2.0 - 9), chevron);
  }

 private:
  char32_t m_icon;
  QColor m_color;
  QString m_title;
  QString m_subtitle;
};

// The payment choice; closes with "cash" or "mpesa", or with nothing on "Cancel".
QWidget* paymentOptions(double amount) {
  auto* card = new Card(400, 24);
  card->setObjectName(QStringLiteral("paymentOptionsSheet"));
  auto* col = ui::column(ui::kGap, card);
  col->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapLarge);
  auto* title = ui::label(QStringLiteral("Choose Payment Method"), ui::Text::Title, ui::Tone::Normal, card);
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);
  auto* due = ui::moneyLabel(Formatters::currency(amount), ui::Text::Headline, ui::Tone::Primary, card);
  due->setObjectName(QStringLiteral("paymentOptionsAmount"));
  due->setAlignment(Qt::AlignCenter);
  col->addWidget(due);
  col->addSpacing(ui::kGap);
  auto* cash = new MethodTile(kCashIcon, AppColors::green, QStringLiteral("Cash"),
                              QStringLiteral("Record as cash payment immediately"), card);
  cash->setObjectName(QStringLiteral("cashMethodTile"));
  col->addWidget(cash);
  auto* mpesa = new MethodTile(kMpesaIcon, AppColors::mpesaGreen, QStringLiteral("M-Pesa"),
                               QStringLiteral("Send STK push to customer's phone"), card);
  mpesa->setObjectName(QStringLiteral("mpesaMethodTile"));
  col->addWidget(mpesa);
  col->addSpacing(ui::kGapSmall);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("paymentOptionsCancel"), card);
  col->addWidget(cancel);
  // The words passed to close are compared literally in choosePayment, so a change to one has to
  // be made in both places.
  QObject::connect(cash, &QAbstractButton::clicked, card,
                   [card] { BarrierDialog::close(card, QStringLiteral("cash")); });
  QObject::connect(mpesa, &QAbstractButton::clicked, card,
                   [card] { BarrierDialog::close(card, QStringLiteral("mpesa")); });
  // Closes without a value, which matches neither word in choosePayment, so nothing is recorded.
  QObject::connect(cancel, &QPushButton::clicked, card, [card] { BarrierDialog::close(card); });
  return card;
}

// Draws its widget scaled about its centre and faded: the success dialog's entrance.
class ScaleFadeEffect : public QGraphicsEffect {
 public:
  explicit ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}
  void set(qreal scale, qreal opacity) {
    m_scale = scale;
    m_opacity = opacity;
    update();
  }

 protected:
  void draw(QPainter* painter) override {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
    // The pixmap counts device pixels, the painter logical ones: 800 pixels at a ratio of 2 are
    // 400 here. Without the division the centre would be wrong on a high-density screen.
    const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    // Only the opacity is held to 0..1; the scale may pass 1, which the entrance's overshoot
    // relies on.
    painter->setOpacity(std::clamp(m_opacity, 0.0, 1.0));
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the centre to the origin, scales, and moves it back. With the centre at x = 200 and a
    // scale of 0.72, a left edge at 0 lands on 200 - 144 = 56.
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
  }

 private:
  qreal m_scale = 1;
  qreal m_opacity = 1;
};

// "Sale Completed!": the check, the counting total and the two receipts.
class SaleSuccessDialog : public Card {
 public:
  // The widgets are all made before any animation starts: while motion is reduced, after() runs
  // its start inside this constructor, so m_check, m_amount and m_buttons must already be set.
  SaleSuccessDialog(Sale sale, state::ProviderContainer& container)
      : Card(400, 28), m_sale(std::move(sale)), m_container(container) {
    setObjectName(QStringLiteral("saleSuccessDialog"));
    auto* col = ui::column(ui::kGap, this);
    col->setContentsMargins(28, 28, 28, ui::kGapLarge);
    m_check = new SuccessCheck(AppColors::green, 100, this);
    col->addWidget(m_check, 0, Qt::AlignHCenter);
    col->addSpacing(ui::kGap);
    auto* title = ui::label(QStringLiteral("Sale Completed!"), ui::Text::Headline, ui::Tone::Normal, this);
    title->setObjectName(QStringLiteral("saleCompletedTitle"));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* box = new TintedBox(AppTheme::current().colors().primary, this);
    auto* boxCol = ui::column(0, box);
    boxCol->setContentsMargins(ui::margins(ui::kGapLarge, 10));
    m_amount = ui::moneyLabel(Formatters::currency(0), ui::Text::Headline, ui::Tone::Primary, box);
    m_amount->setObjectName(QStringLiteral("saleCompletedAmount"));
    m_amount->setAlignment(Qt::AlignCenter);
    boxCol->addWidget(m_amount);
    col->addWidget(box);
    col->addSpacing(ui::kGap);

    auto* group = new QWidget;
    auto* groupCol = ui::column(ui::kGap, group);
    auto* choose =
        ui::label(QStringLiteral("Choose receipt format to preview:"), ui::Text::Body, ui::Tone::Muted, group);
    choose->setAlignment(Qt::AlignCenter);
    groupCol->addWidget(choose);
    auto* buttons = ui::row(ui::kGap);
    auto* a4 = ui::button(QStringLiteral("A4 Page"), ui::Button::Outlined, QStringLiteral("a4ReceiptButton"), group);
    a4->setIcon(AppIcons::line(kA4Icon).icon(AppTheme::current().colors().primary));
    auto* thermal =
        ui::button(QStringLiteral("Thermal"), ui::Button::Primary, QStringLiteral("thermalReceiptButton"), group);
    thermal->setIcon(AppIcons::line(kThermalIcon).icon(AppColors::white));
    buttons->addWidget(a4, 1);
    buttons->addWidget(thermal, 1);
    groupCol->addLayout(buttons);
    m_buttons = new SlideFadeBox(group, this);
    // The values the tween further down gives at p = 0, so the receipts do not jump when it
    // begins.
    m_buttons->setPresence(QPointF(0, 0.35), 0);
    col->addWidget(m_buttons);
    auto* dismiss = ui::button(QStringLiteral("Dismiss"), ui::Button::Text, QStringLiteral("dismissSaleButton"), this);
    col->addWidget(dismiss);

    connect(a4, &QPushButton::clicked, this, [this] { handlePrint(false); });
    connect(thermal, &QPushButton::clicked, this, [this] { handlePrint(true); });
    connect(dismiss, &QPushButton::clicked, this, [this] { BarrierDialog::close(this); });

    m_effect = new ScaleFadeEffect(this);
    setGraphicsEffect(m_effect);
    // Set before the first paint, or the dialog could flash at full size ahead of the tween's
    // first step.
    m_effect->set(0.72, 0);
    tween(this, 0, 1, 380ms, Motion::easeOut(), [this](qreal t) {
      if (!m_effect) return;
      // OutBack runs past 1 before settling, so the dialog grows a little too large and comes
      // back. The scale is 0.72 at t = 0 and 0.72 + 0.28 = 1 at t = 1.
      m_effect->set(0.72 + 0.28 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t), t);
      // Qt deletes an effect when it is replaced, which turns m_effect null and makes any later
      // step return early. The comparison leaves alone an effect set by other code in the
      // meantime.
      if (t >= 1 && graphicsEffect() == m_effect) setGraphicsEffect(nullptr);  // crisp once in place
    });
    // The starts overlap on purpose in time: the check runs from 180 to 880 ms, the total counts
    // from 320 to 1070, and the receipts come in from 880, as the check ends, to 1280.
    after(180ms, [this] { tween(this, 0, 1, 700ms, Motion::easeOut(), [this](qreal p) { m_check->setProgress(p); }); });
    after(320ms, [this] {
      tween(this, 0, 1, 750ms, Motion::easeOutCubic(),
            [this](qreal p) { m_amount->setText(Formatters::currency(m_sale.total * p)); });
    });
    after(880ms, [this] {
      tween(this, 0, 1, 400ms, Motion::easeOut(),
            [this](qreal p) { m_buttons->setPresence(QPointF(0, 0.35 * (1 - p)), p); });
    });
  }

 private:
  // A delayed start that happens only while the dialog is still there; at once while
  // motion is reduced.
  void after(std::chrono::milliseconds delay, std::function<void()> start) {
    if (!Motion::enabled()) {
      start();
      return;
    }
    // With the dialog as context object, Qt drops the call once the dialog is destroyed, so the
    // captured pointer is not used after that.
    QTimer::singleShot(delay, this, std::move(start));
  }

  // Reads the settings and group name at the click, not at opening. The dialog stays open, so the
  // other format can be previewed next.
  void handlePrint(bool thermal) {
    const AppSettings settings = m_container.read(settingsProvider).state();
    PrintingService::showPreview(this, m_container, activeGroupName(m_container), thermal, m_sale, settings);
  }

  // The dialog's own copy: postSale's local sale is gone by the time the total counts up or a
  // receipt is asked for.
  Sale m_sale;
  state::ProviderContainer& m_container;
  SuccessCheck* m_check;
  QLabel* m_amount;
  SlideFadeBox* m_buttons;
  QPointer<ScaleFadeEffect> m_effect;  // Owned by this widget until the entrance ends.
};

// After a sale: the cart sheet, or a page pushed over another, makes way.
void closeHolder(QWidget* panel) {
  // The overlay is tried first, and the return keeps the page beneath it from being popped as
  // well.
  if (auto* overlay = ModalOverlay::enclosing(panel)) {
    overlay->done();
    return;
  }
  AppNavigator* navigator = AppNavigator::of(panel);
  // Below a depth of 2 there is no page underneath to go back to, so the panel's page stays.
  if (!navigator || navigator->depth() < 2) return;
  QWidget* top = navigator->currentPage();
  // Pops only the page that holds the panel; if a different page is on top by now, nothing is
  // popped.
  if (top && top->isAncestorOf(panel)) navigator->popPage(top);
}

// Records the cart and then prints or shows "Sale Completed!". `panel` may be gone by
// then (an M-Pesa payment confirmed after its page closed): the sale is recorded all the
// same and shown over `window`.
void postSale(QPointer<QWidget> panel, QPointer<QWidget> window, state::ProviderContainer& container, SaleType type,
              std::optional<QString> paymentMethod) {
  const AppSettings settings = container.read(settingsProvider).state();
  Sale sale;
  try {
    // Recording comes before any closing, so when it throws the panel is still open beneath the
    // message.
    sale = Checkout::record(container, type, std::move(paymentMethod));
  } catch (...) {
    // describeCurrent and std::current_exception read the exception being handled, so both calls
    // belong inside this catch block.
    devlog::write(QStringLiteral("Sale record error: ") + async::describeCurrent());
    if (window)
      SnackBar::show(window, friendlyError(std::current_exception(), QStringLiteral("The sale could not be recorded.")),
                     SnackKind::Failure);
    return;
  }
  // From here on only the window is used, since closing the holder may destroy the panel.
  if (panel) closeHolder(panel);
  if (!window) return;
  // All of these are needed: with direct printing on but no printer name, for example, the dialog
  // opens instead.
  const bool direct = settings.directPrint && settings.defaultPaperSize && !settings.defaultPaperSize->isEmpty() &&
                      settings.defaultPrinterName && !settings.defaultPrinterName->isEmpty();
  const std::optional<QString> groupName = activeGroupName(container);
  if (direct) {
    SnackBar::show(
        window,
        QStringLiteral("Sale recorded · ") + Formatters::currency(sale.total) + QStringLiteral(" · Printing receipt…"),
        SnackKind::Success, SnackBar::kDefaultDuration, true,
        AppIcons::material(QStringLiteral("check_circle")).icon(AppColors::white));
    // The window, not the panel: in the narrow layout the panel's sheet is closing, and a
    // printer that cannot be used must still lead to the print dialog.
    async::start(PrintingService::printDirect(window.data(), container, groupName, sale, settings),
                 QStringLiteral("Direct print"));
    return;
  }
  BarrierDialog::open(window, new SaleSuccessDialog(sale, container), false);
}

void showMpesaDialog(QWidget* panel, state::ProviderContainer& container, std::optional<QString> phone) {
  const std::optional<QString> groupId = container.read(activeGroupIdProvider);
  if (!groupId || groupId->isEmpty()) {
    SnackBar::show(panel, QStringLiteral("Select a group before taking payment."), SnackKind::Info, 4000ms);
    return;
  }
  // Totalled as a cash sale because that is the type passed to postSale once the payment succeeds.
  const double amount = Checkout::saleFromCart(container.read(cartProvider).state(), SaleType::cash).total;
  QPointer<QWidget> holder(panel);
  // Taken while the panel is sure to exist; at the time of success it may be gone and could not be
  // asked for its window.
  QPointer<QWidget> window(panel->window());
  auto* sheet = new MpesaPaymentSheet(amount, *groupId, std::move(phone), {}, mpesaFor(container));
  // The callback is kept by the sheet itself, so it refers back through a QPointer that neither
  // owns the sheet nor dangles.
  QPointer<MpesaPaymentSheet> self(sheet);
  auto* containerPtr = &container;
  // The sheet calls this at most once, and only while it is shown.
  auto onSuccess = [self, holder, window, containerPtr] {
    if (self) BarrierDialog::close(self);
    postSale(holder, window, *containerPtr, SaleType::cash, QStringLiteral("mpesa"));
  };
  sheet->setOnSuccess(std::move(onSuccess));
  BarrierDialog::open(window, sheet, false);
}

// The parameters are copied into the coroutine and so survive payNow's return; a raw widget
// pointer could not tell after the wait that the panel had gone.
QCoro::Task<void> choosePayment(QPointer<QWidget> panel, state::ProviderContainer* container) {
  const double amount = Checkout::saleFromCart(container->read(cartProvider).state(), SaleType::cash).total;
  // Read before the wait, so it belongs to the customer chosen when the question was asked.
  std::optional<QString> phone = CheckoutFlow::customerPhone(*container);
  auto task = showBarrierDialog(panel, paymentOptions(amount), true);
  const QVariant choice = co_await std::move(task);
  // The panel may have been destroyed while the question was open; then nothing is recorded,
  // whatever was chosen.
  if (!panel) co_return;
  if (choice.toString() == u"cash")
    postSale(panel, panel->window(), *container, SaleType::cash, std::nullopt);
  else if (choice.toString() == u"mpesa")
    showMpesaDialog(panel, *container, std::move(phone));
}

}  // namespace

// Returns without waiting for the choice, so the caller learns nothing here of how the payment
// ended.
void CheckoutFlow::payNow(QWidget* panel, state::ProviderContainer& container) {
  async::start(choosePayment(panel, &container), QStringLiteral("Payment choice"));
}

// Asks nothing before recording; if Checkout::record throws, postSale reports it in a snack bar
// and the panel stays open.
void CheckoutFlow::credit(QWidget* panel, state::ProviderContainer& container) {
  postSale(panel, panel->window(), container, SaleType::credit, std::nullopt);
}

// The number comes from the customers list as it stands now, matched by the id in the cart; the
// first match wins.
std::optional<QString> CheckoutFlow::customerPhone(state::ProviderContainer& container) {
  const CartState& cart = container.read(cartProvider).state();
  if (!cart.hasCustomer()) return std::nullopt;
  for (const Customer& c : container.read(customersProvider).state())
    if (c.id == cart.customerId) return c.phone;
  return std::nullopt;
}

// Holds for the whole process until replaced, so a test that sets a factory should clear it before
// the next one runs.
void CheckoutFlow::setMpesaFactory(MpesaFactory factory) { mpesaOverride() = std::move(factory); }
