/*
 * Runs the cashier's payment panel as a set of phases, with enter() as the one place that changes
 * the phase, swaps the visible page and redraws the messages. Button clicks and repeating ticks
 * start the coroutines initiate(), poll() and pollPaybill(), which await the service and then end
 * in succeed(), fail() or another wait. Since the sheet may be closed, reset or destroyed during
 * an await, each coroutine checks that it still exists and is still wanted before acting on the
 * answer. Both ways of paying share the tick count, the elapsed seconds, the message and the two
 * timers, so a new wait must stop or replace the old one first.
 */
#include "shared/widgets/mpesa_payment_sheet.h"

#include "core/constants/api_constants.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/formatters.h"
#include "core/utils/modal_overlay.h"
#include "core/utils/motion.h"
#include "shared/widgets/animated_switcher.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/busy_button.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/slide_fade_box.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/success_check.h"
#include "shared/widgets/tween.h"
#include "shared/widgets/ui.h"

#include <QClipboard>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QToolButton>
#include <QVariantAnimation>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr char32_t kMpesaGlyph = LineIcon::Mobile;  // the phone-and-money mark

const QString kInvalidPhone = QStringLiteral("Enter a valid Safaricom number (e.g. 0712 345 678)");

// The round green mark of the payment brand, scaled by `scale` about its centre.
class MpesaMark : public QWidget {
 public:
  MpesaMark(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter) { setFixedSize(diameter, diameter); }
  // Only the painted disc and glyph change size. The widget keeps its fixed size, so a pulse never
  // disturbs the layout around it.
  void setScale(qreal scale) {
    m_scale = scale;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The disc is centred in the widget at the scaled diameter. With a diameter of 64 and a scale
    // of 0.85, d is 54.4 and the glyph is requested at int(27.2) = 27.
    const qreal d = m_diameter * m_scale;
    const QRectF disc(QPointF(width() / 2.0 - d / 2, height() / 2.0 - d / 2), QSizeF(d, d));
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::mpesaGreen);
    p.drawEllipse(disc);
    const QPixmap glyph = AppIcons::line(kMpesaGlyph).pixmap(int(d * 0.5), AppColors::white, devicePixelRatioF());
    // The pixmap's size is in device pixels while the painter works in logical ones. Without the
    // division the glyph would sit off centre on a high-density screen.
    const QSizeF g = QSizeF(glyph.size()) / glyph.devicePixelRatio();
    p.drawPixmap(QPointF(disc.center().x() - g.width() / 2, disc.center().y() - g.height() / 2), glyph);
  }

 private:
  int m_diameter;
  qreal m_scale = 1.0;
};

// Three rings spreading from a pulsing mark while the prompt is out.
class RippleMark : public QWidget {
 public:
  explicit RippleMark(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mpesaRipple"));
    setFixedSize(170, 170);
    m_mark = new MpesaMark(64, this);
    // The mark is a child at a fixed place in the middle, so its pulse repaints only the mark,
    // while the rings are painted by this widget around it.
    m_mark->move((width() - m_mark->width()) / 2, (height() - m_mark->height()) / 2);
    m_mark->setScale(0.85);
    // 1400 ms out and 1400 ms back, easing in and out each way.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2800);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      const qreal t = v.toReal();
      // Folds one run of 0 to 1 into a way out and a way back: t = 0.25 and t = 0.75 both give
      // 0.5, and both ends give 0, so the endless loop has no jump. The scale then moves between
      // 0.85 and 1.0.
      const qreal there = t < 0.5 ? t * 2 : 2 - t * 2;
      m_mark->setScale(0.85 + 0.15 * Motion::easeInOut().valueForProgress(there));
    });
    Motion::run(m_pulse);
  }
  // The ripple position comes from the sheet and not from a timer of its own, so a rebuilt page
  // carries on from the sheet's current value.
  void setRipple(qreal t) {
    m_ripple = t;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
      // The rings run a third of a cycle apart and wrap at 1. At m_ripple = 0.5 they stand at 0.5,
      // 0.83 and 0.17.
      const qreal t = std::fmod(m_ripple + i / 3.0, 1.0);
      // The diameter grows from 72 to 160, which with the 2 px pen still fits the 170 px widget.
      // The alpha falls from 0.5 to 0 along the way, so a ring has faded out by the time it wraps
      // back to the smallest size.
      const qreal d = 72 + 88 * t;
      QColor ring = AppColors::mpesaGreen;
      ring.setAlphaF(float((1 - t) * 0.5));
      p.setPen(QPen(ring, 2));
      p.drawEllipse(QPointF(width() / 2.0, height() / 2.0), d / 2, d / 2);
    }
  }

 private:
  MpesaMark* m_mark;
  QVariantAnimation* m_pulse;
  qreal m_ripple = 0;
};

// A spinner round the mark while the push is being sent.
QWidget* spinnerMark(QWidget* parent) {
  auto* box = new QWidget(parent);
  box->setFixedSize(100, 100);
  auto* stack = new QStackedLayout(box);
  // StackAll keeps both layers visible at once. The default mode of QStackedLayout would show just
  // the current one, either the mark or the spinner.
  stack->setStackingMode(QStackedLayout::StackAll);
  auto* mark = new MpesaMark(64, box);
  // The layout resizes its direct items to the whole box, so the fixed-size mark is put in a
  // holder that centres it.
  auto* markHolder = new QWidget(box);
  auto* markLayout = ui::column(0, markHolder);
  markLayout->addWidget(mark, 0, Qt::AlignCenter);
  stack->addWidget(markHolder);
  stack->addWidget(new BusyIndicator(96, AppColors::mpesaGreen, 3, box));
  return box;
}

// The red mark of a failed payment.
class FailedMark : public QWidget {
 public:
  explicit FailedMark(QWidget* parent) : QWidget(parent) { setFixedSize(80, 80); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppColors::red, 0.15));
    p.drawEllipse(rect());
    p.setBrush(AppColors::red);
    p.drawEllipse(QRectF(rect()).adjusted(14, 14, -14, -14));
    p.setPen(QPen(AppColors::white, 4, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(rect()).center();
    p.drawLine(c + QPointF(-11, -11), c + QPointF(11, 11));
    p.drawLine(c + QPointF(11, -11), c + QPointF(-11, 11));
  }
};

// "STK Sent", "Enter PIN", "Verifying": a step is reached when its index is at most
// round(2 x progress).
class StepIndicator : public QWidget {
 public:
  explicit StepIndicator(qreal progress, QWidget* parent) : QWidget(parent), m_progress(progress) {
    setObjectName(QStringLiteral("mpesaSteps"));
    setFixedHeight(56);
    setMinimumWidth(260);
  }
  void setProgress(qreal progress) {
    m_progress = progress;
    update();
  }
  // Progress 0 reaches step 0, 0.5 reaches step 1 and 1.0 reaches step 2. std::lround rounds
  // halves away from zero, so during a tween the second step lights up at 0.25 and the third at
  // 0.75.
  [[nodiscard]] int reached() const { return int(std::lround(2 * m_progress)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    static const QStringList names{QStringLiteral("STK Sent"), QStringLiteral("Enter PIN"),
                                   QStringLiteral("Verifying")};
    const auto& colors = AppTheme::current().colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal column = width() / 3.0;
    const int last = reached();
    for (int i = 0; i < 3; ++i) {
      const QPointF c(column * (i + 0.5), 14);
      const bool done = i <= last;
      if (i < 2) {
        // A bar belongs to the step at its right end and turns green only when that step is
        // reached. At progress 0.5 the first bar is green and the second still has the outline
        // colour.
        const bool barDone = i + 1 <= last;
        p.setPen(QPen(barDone ? AppColors::green : colors.outline, 3, Qt::SolidLine, Qt::RoundCap));
        // The bar starts and ends 20 px from the circle centres. With a radius of 12 that leaves 8
        // px between circle and line, less the round cap.
        p.drawLine(QPointF(c.x() + 20, c.y()), QPointF(c.x() + column - 20, c.y()));
      }
      p.setPen(Qt::NoPen);
      p.setBrush(done ? AppColors::green : colors.disabledFill);
      p.drawEllipse(c, 12, 12);
      if (done) {
        p.setPen(QPen(AppColors::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick(c + QPointF(-5, 0));
        tick.lineTo(c + QPointF(-1.5, 4));
        tick.lineTo(c + QPointF(5.5, -4));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
      } else {
        p.setPen(colors.mutedText);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(c.x() - 12, c.y() - 12, 24, 24), Qt::AlignCenter, QString::number(i + 1));
      }
      QFont f = font();
      f.setPixelSize(11);
      f.setBold(done);
      p.setFont(f);
      p.setPen(done ? AppColors::green : colors.mutedText);
      p.drawText(QRectF(c.x() - column / 2, 32, column, 20), Qt::AlignCenter, names[i]);
    }
  }

 private:
  qreal m_progress;
};

// A holder that shrinks its button to 95 % while pressed (80 ms down, 130 ms back).
class PressShrink : public QWidget {
 public:
  PressShrink(QPushButton* button, QWidget* parent) : QWidget(parent), m_button(button) {
    m_layout = ui::column(0, this);
    m_layout->addWidget(button);
    // The holder watches the button's events without subclassing it. The filter passes each event
    // on to the base class, so the button still gets its press and release and clicks work as
    // usual.
    button->installEventFilter(this);
    setSizePolicy(button->sizePolicy());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_button && event->type() == QEvent::MouseButtonPress) animate(0.95, 80ms);
    if (watched == m_button && event->type() == QEvent::MouseButtonRelease) animate(1.0, 130ms);
    return QWidget::eventFilter(watched, event);
  }

 private:
  void animate(qreal to, std::chrono::milliseconds d) {
    // The running tween is stopped first, as two of them would both write m_scale. The new one
    // starts from the current m_scale, so a quick release grows back from wherever the shrink had
    // got to.
    stopTween(m_anim);
    m_anim = tween(this, m_scale, to, d, Motion::easeOut(), [this](qreal s) {
      m_scale = s;
      // The shrink is made of layout margins, half of the lost size on each side. A holder 300 px
      // wide at 0.95 gets 300 * 0.05 / 2 = 7.5, rounded to 8 px left and right.
      const int dx = int(std::round(width() * (1 - s) / 2));
      const int dy = int(std::round(height() * (1 - s) / 2));
      m_layout->setContentsMargins(dx, dy, dx, dy);
    });
  }

  QPushButton* m_button;
  QVBoxLayout* m_layout;
  qreal m_scale = 1.0;
  QPointer<QVariantAnimation> m_anim;
};

QLabel* centred(QLabel* label) {
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

QLabel* bold(QLabel* label) {
  QFont f = label->font();
  f.setBold(true);
  label->setFont(f);
  return label;
}

// A title in bold (700), not a title role's extra bold.
QLabel* boldTitle(const QString& text, QWidget* parent) {
  auto* label = ui::label(text, ui::Text::Body, ui::Tone::Normal, parent);
  ui::setPixelSize(label, 20);
  ui::setWeight(label, QFont::Bold);
  return label;
}

}  // namespace

MpesaPaymentSheet::MpesaPaymentSheet(double amount, QString groupId, std::optional<QString> phone,
                                     std::function<void()> onSuccess, std::shared_ptr<MpesaService> service,
                                     QWidget* parent)
    : QFrame(parent), m_amount(amount), m_groupId(std::move(groupId)), m_onSuccess(std::move(onSuccess)),
      m_service(std::move(service)) {
  setObjectName(QStringLiteral("mpesaPaymentSheet"));
  // paintEvent() draws the rounded surface itself, so the style sheet background is left off.
  setAttribute(Qt::WA_StyledBackground, false);
  setMaximumWidth(kMaxWidth);
  auto* root = ui::column(ui::kGapLarge, this);
  root->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapXLarge);

  // Header: the mark, the title and the amount.
  auto* header = ui::row(ui::kGapMedium);
  header->addWidget(new MpesaMark(44, this));
  auto* titles = ui::column(ui::kGapTiny);
  titles->addWidget(bold(ui::label(QStringLiteral("M-Pesa Payment"), ui::Text::Subtitle, ui::Tone::Normal, this)));
  auto* amountLabel = ui::moneyLabel(Formatters::currency(m_amount), ui::Text::Body, ui::Tone::Muted, this);
  amountLabel->setObjectName(QStringLiteral("mpesaHeaderAmount"));
  titles->addWidget(amountLabel);
  header->addLayout(titles, 1);
  root->addLayout(header);

  // The two input pages are built once and live as long as the sheet, while the busy pages are
  // built by m_busy when shown. All of these must exist before enter() at the end of the
  // constructor, because it touches their widgets without null checks.
  m_phonePage = buildPhonePage();
  m_paybillPage = buildPaybillPage();
  m_busy = new AnimatedSwitcher({350ms, Motion::easeOut(), Motion::easeOut(), QPointF(0, 0.08)}, this);
  m_busy->setObjectName(QStringLiteral("mpesaBusyPages"));
  root->addWidget(m_phonePage);
  root->addWidget(m_paybillPage);
  root->addWidget(m_busy, 1);

  m_rippleAnim = new QVariantAnimation(this);
  m_rippleAnim->setStartValue(0.0);
  m_rippleAnim->setEndValue(1.0);
  m_rippleAnim->setDuration(2000);
  m_rippleAnim->setLoopCount(-1);
  // The current value is kept in m_ripple as well as sent to the page, so that a waiting page
  // built later can start from it. m_ripplePainter is a QPointer and is null once its page has
  // been destroyed.
  connect(m_rippleAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    m_ripple = v.toReal();
    if (m_ripplePainter) static_cast<RippleMark*>(m_ripplePainter.data())->setRipple(m_ripple);
  });

  // A known number is filled in and the focus left alone. Without one the field asks for focus
  // through a queued call, which runs once control is back in the event loop, after the
  // constructor has returned and the caller has had a chance to show the sheet.
  if (phone && !phone->isEmpty()) {
    m_phoneField->setText(*phone);
  } else {
    QPointer<QLineEdit> field = m_phoneField;
    QMetaObject::invokeMethod(
        this,
        [field] {
          if (field) field->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
  }
  enter(Phase::phone);
}

MpesaPaymentSheet::~MpesaPaymentSheet() { stopTimers(); }

bool MpesaPaymentSheet::isValidPhone(const QString& phone) {
  static const QRegularExpression kSeparators(QStringLiteral("[\\s-]"));
  static const QRegularExpression kRule(QStringLiteral("^(?:(?:\\+?254)|0)[17]\\d{8}$"));
  // Works on a copy, so the caller's text keeps its separators. "0712 345-678" becomes 0712345678
  // and matches; "+254 712 345 678" matches too, while 254 followed by 0712345678 does not, since
  // 7 or 1 must come right after the prefix.
  QString digits = phone;
  digits.remove(kSeparators);
  return kRule.match(digits).hasMatch();
}

QString MpesaPaymentSheet::elapsedLabel(int seconds) {
  if (seconds < 60) return QString::number(seconds) + u's';
  // Seconds are padded to two digits with a zero: 125 gives 125 / 60 = 2 and 125 % 60 = 5, shown
  // as "2m 05s".
  return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString MpesaPaymentSheet::paybillReference() {
  // The reference must stay the same after its first use, as the customer types what the page
  // shows and pollPaybill() asks the service for that same text. The upper bound of bounded() is
  // exclusive, so the number lies in 10000 to 99999 and has five digits every time.
  if (!m_paybillReference)
    m_paybillReference = QStringLiteral("POS") + QString::number(QRandomGenerator::system()->bounded(10000, 100000));
  return *m_paybillReference;
}

QSize MpesaPaymentSheet::sizeHint() const {
  const QSize natural = QFrame::sizeHint();
  // The width asked for is the maximum whatever the page holds, so switching pages changes the
  // height of the panel but not its preferred width.
  return {kMaxWidth, natural.height()};
}

void MpesaPaymentSheet::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::current().colors().surface);
  p.drawRoundedRect(QRectF(rect()), 20, 20);
}

// ---- pages -----------------------------------------------------------------------------

QWidget* MpesaPaymentSheet::buildPhonePage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("mpesaPhonePage"));
  auto* col = ui::column(ui::kGap, page);
  col->addWidget(ui::label(QStringLiteral("Customer phone number"), ui::Text::Caption, ui::Tone::Muted, page));
  m_phoneField = new QLineEdit(page);
  m_phoneField->setObjectName(QStringLiteral("mpesaPhoneField"));
  m_phoneField->setPlaceholderText(QStringLiteral("0712 345 678"));
  m_phoneField->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  col->addWidget(m_phoneField);
  m_phoneError = ui::label(QString(), ui::Text::Caption, ui::Tone::Error, page);
  m_phoneError->setObjectName(QStringLiteral("mpesaPhoneError"));
  m_phoneError->setWordWrap(true);
  col->addWidget(m_phoneError);
  col->addSpacing(ui::kGapSmall);
  auto* push =
      ui::button(QStringLiteral("Send STK Push"), ui::Button::Primary, QStringLiteral("sendStkPushButton"), page);
  push->setProperty("tone", QStringLiteral("mpesa"));
  col->addWidget(new PressShrink(push, page));
  auto* orRow = ui::row(ui::kGap);
  auto line = [page] {
    auto* l = new QFrame(page);
    l->setFrameShape(QFrame::HLine);
    l->setProperty("divider", true);
    return l;
  };
  orRow->addWidget(line(), 1);
  orRow->addWidget(ui::label(QStringLiteral("or"), ui::Text::Caption, ui::Tone::Muted, page));
  orRow->addWidget(line(), 1);
  col->addLayout(orRow);
  auto* paybill = ui::button(QStringLiteral("Pay via Paybill instead"), ui::Button::Outlined,
                             QStringLiteral("payViaPaybillButton"), page);
  col->addWidget(paybill);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("mpesaCancelButton"), page);
  col->addWidget(cancel);

  connect(push, &QPushButton::clicked, this, [this] { async::start(initiate(), QStringLiteral("M-Pesa push")); });
  // textEdited fires for typing but not for setText(), so filling in the number from code does not
  // clear a message. The first keystroke after an error removes it.
  connect(m_phoneField, &QLineEdit::textEdited, this, [this] {
    if (m_message) setMessage(std::nullopt);
  });
  connect(paybill, &QPushButton::clicked, this, &MpesaPaymentSheet::startPaybill);
  connect(cancel, &QPushButton::clicked, this, &MpesaPaymentSheet::closeSheet);
  return page;
}

QWidget* MpesaPaymentSheet::buildPaybillPage() {
  auto* page = new QWidget(this);
  page->setObjectName(QStringLiteral("mpesaPaybillPage"));
  auto* col = ui::column(ui::kGap, page);
  auto* intro = ui::label(QStringLiteral("Ask the customer to pay via Lipa na M-PESA → Pay Bill:"), ui::Text::Body,
                          ui::Tone::Normal, page);
  intro->setWordWrap(true);
  col->addWidget(intro);

  auto* box = new QFrame(page);
  box->setObjectName(QStringLiteral("mpesaPaybillBox"));
  auto* rows = ui::column(ui::kGap, box);
  rows->setContentsMargins(14, 10, ui::kGap, 10);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setBold(true);
  mono.setPixelSize(15);
  // Takes the value to copy apart from the text shown, so a row can show a value without offering
  // to copy it. The lambda captures locals by reference and may only be called while this function
  // runs.
  const auto addRow = [&](const QString& name, const QString& objectName, std::optional<QString> copyValue,
                          const QString& shown) {
    auto* row = ui::row(ui::kGap);
    row->addWidget(ui::label(name, ui::Text::Body, ui::Tone::Muted, box));
    auto* value = ui::label(shown, ui::Text::Body, ui::Tone::Normal, box);
    value->setObjectName(objectName);
    value->setFont(mono);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(value, 1);
    if (copyValue) {
      auto* copy = ui::iconButton(AppIcons::material(QStringLiteral("content_copy")), QStringLiteral("Copy"),
                                  objectName + QStringLiteral("Copy"), 16, box);
      copy->setFixedSize(32, 32);
      // The click handler outlives this function, so it gets its own copy of the text and not a
      // reference into the row's arguments.
      const QString text = *copyValue;
      connect(copy, &QToolButton::clicked, this, [this, text] {
        QGuiApplication::clipboard()->setText(text);
        SnackBar::show(this, QStringLiteral("Copied"), SnackKind::Info, 1000ms);
      });
      row->addWidget(copy);
    } else {
      row->addSpacing(ui::kGapPage);
    }
    rows->addLayout(row);
  };
  const QString business = ApiConstants::paybillNumber();
  addRow(QStringLiteral("Business No."), QStringLiteral("paybillBusinessNumber"), business, business);
  addRow(QStringLiteral("Account No."), QStringLiteral("paybillAccountNumber"), paybillReference(), paybillReference());
  addRow(QStringLiteral("Amount"), QStringLiteral("paybillAmount"), std::nullopt, Formatters::currency(m_amount));
  col->addWidget(box);

  m_paybillWaiting = ui::label(QString(), ui::Text::Caption, ui::Tone::Muted, page);
  m_paybillWaiting->setObjectName(QStringLiteral("paybillWaiting"));
  m_paybillWaiting->setWordWrap(true);
  col->addWidget(m_paybillWaiting);
  m_paybillNote = ui::label(QString(), ui::Text::Caption, ui::Tone::Warning, page);
  m_paybillNote->setObjectName(QStringLiteral("paybillNote"));
  m_paybillNote->setWordWrap(true);
  col->addWidget(m_paybillNote);

  m_verify =
      ui::button(QStringLiteral("Verify Payment"), ui::Button::Primary, QStringLiteral("verifyPaymentButton"), page);
  m_verify->setProperty("tone", QStringLiteral("mpesa"));
  BusyButton::attach(m_verify);
  col->addWidget(new PressShrink(m_verify, page));
  auto* back =
      ui::button(QStringLiteral("Use STK instead"), ui::Button::Outlined, QStringLiteral("useStkButton"), page);
  col->addWidget(back);
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("mpesaCancelButton"), page);
  col->addWidget(cancel);

  // An old note is cleared at once, so the cashier does not take it for the answer to this click.
  // If an automatic check is already out, no second one is started and its answer is awaited
  // instead.
  connect(m_verify, &QPushButton::clicked, this, [this] {
    setMessage(std::nullopt);
    if (!m_paybillBusy) async::start(pollPaybill(true), QStringLiteral("Pay Bill check"));
  });
  connect(back, &QPushButton::clicked, this, &MpesaPaymentSheet::cancelAndReset);
  connect(cancel, &QPushButton::clicked, this, &MpesaPaymentSheet::closeSheet);
  return page;
}

QWidget* MpesaPaymentSheet::buildInitiatingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("mpesaInitiatingPage"));
  auto* col = ui::column(ui::kGap, page);
  col->addStretch(1);
  col->addWidget(spinnerMark(page), 0, Qt::AlignHCenter);
  col->addSpacing(ui::kGapMedium);
  col->addWidget(
      centred(bold(ui::label(QStringLiteral("Sending payment request…"), ui::Text::Subtitle, ui::Tone::Normal, page))));
  col->addWidget(centred(ui::label(QStringLiteral("Please wait"), ui::Text::Body, ui::Tone::Muted, page)));
  col->addStretch(1);
  return page;
}

// A new page takes over the sheet's current ripple, step progress and elapsed time, so it starts
// in the right state. The QPointers set here are how the animations and the elapsed tick find the
// page, and they go null when it is destroyed.
QWidget* MpesaPaymentSheet::buildWaitingPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("mpesaWaitingPage"));
  auto* col = ui::column(ui::kGap, page);
  col->addStretch(1);
  auto* ripple = new RippleMark(page);
  ripple->setRipple(m_ripple);
  m_ripplePainter = ripple;
  col->addWidget(ripple, 0, Qt::AlignHCenter);
  col->addWidget(
      centred(bold(ui::label(QStringLiteral("Waiting for payment…"), ui::Text::Subtitle, ui::Tone::Normal, page))));
  col->addWidget(centred(
      ui::label(QStringLiteral("Check your phone for the M-Pesa prompt"), ui::Text::Body, ui::Tone::Muted, page)));
  col->addSpacing(ui::kGap);
  auto* steps = new StepIndicator(m_stepProgress, page);
  m_steps = steps;
  col->addWidget(steps);
  auto* elapsed = ui::label(elapsedLabel(m_elapsedSeconds), ui::Text::Caption, ui::Tone::Muted, page);
  elapsed->setObjectName(QStringLiteral("mpesaElapsed"));
  m_waitingElapsed = elapsed;
  col->addWidget(centred(elapsed));
  col->addStretch(1);
  auto* cancel =
      ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("mpesaWaitingCancelButton"), page);
  connect(cancel, &QPushButton::clicked, this, &MpesaPaymentSheet::cancelAndReset);
  col->addWidget(cancel);
  return page;
}

QWidget* MpesaPaymentSheet::buildSuccessPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("mpesaSuccessPage"));
  auto* col = ui::column(ui::kGap, page);
  col->addStretch(1);
  auto* check = new SuccessCheck(AppColors::mpesaGreen, 100, page);
  col->addWidget(check, 0, Qt::AlignHCenter);
  col->addSpacing(ui::kGapMedium);
  col->addWidget(
      centred(boldTitle(QStringLiteral("Payment Received!"), page)));
  auto* amount = centred(bold(ui::moneyLabel(Formatters::currency(m_amount), ui::Text::Subtitle, ui::Tone::Success, page)));
  amount->setObjectName(QStringLiteral("mpesaSuccessAmount"));
  col->addWidget(amount);
  col->addStretch(1);
  tween(check, 0, 1, 700ms, Motion::easeOut(), [check](qreal p) { check->setProgress(p); });
  return page;
}

QWidget* MpesaPaymentSheet::buildFailedPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("mpesaFailedPage"));
  auto* outer = ui::column(0, page);
  auto* content = new QWidget;
  auto* col = ui::column(ui::kGap, content);
  col->addStretch(1);
  col->addWidget(new FailedMark(content), 0, Qt::AlignHCenter);
  col->addSpacing(ui::kGapMedium);
  col->addWidget(
      centred(boldTitle(QStringLiteral("Payment Failed"), content)));
  // The text is read once, while the page is being built, so fail() has to store the message
  // before it enters the phase. Without a message the line is left out.
  if (m_message) {
    auto* why = centred(ui::label(*m_message, ui::Text::Body, ui::Tone::Muted, content));
    why->setObjectName(QStringLiteral("mpesaFailureMessage"));
    col->addWidget(why);
  }
  col->addStretch(1);
  auto* retry =
      ui::button(QStringLiteral("Try Again"), ui::Button::Primary, QStringLiteral("mpesaTryAgainButton"), content);
  col->addWidget(new PressShrink(retry, content));
  auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("mpesaCancelButton"), content);
  col->addWidget(cancel);
  connect(retry, &QPushButton::clicked, this, &MpesaPaymentSheet::cancelAndReset);
  connect(cancel, &QPushButton::clicked, this, &MpesaPaymentSheet::closeSheet);

  // The shake: 0, -6 %, +6 %, -4 %, +4 %, 0 of the width, weighted 1, 2, 2, 2, 1.
  auto* shaking = new SlideFadeBox(content, page);
  outer->addWidget(shaking);
  tween(shaking, 0, 1, 500ms, Motion::easeInOut(), [shaking](qreal t) {
    static const qreal stops[] = {0, -0.06, 0.06, -0.04, 0.04, 0};
    static const qreal at[] = {0, 1 / 8.0, 3 / 8.0, 5 / 8.0, 7 / 8.0, 1};
    // Finds the segment that holds t; the limit of 4 keeps at[i + 1] inside the six entries. For t
    // = 0.25 the segment is i = 1, from 0.125 to 0.375, local is 0.5, and the offset is halfway
    // between -0.06 and 0.06, which is 0.
    int i = 0;
    while (i < 4 && t > at[i + 1]) ++i;
    const qreal local = (t - at[i]) / (at[i + 1] - at[i]);
    shaking->setPresence(QPointF(stops[i] + (stops[i + 1] - stops[i]) * std::clamp(local, 0.0, 1.0), 0), 1.0);
  });
  return page;
}

// ---- phases ----------------------------------------------------------------------------

void MpesaPaymentSheet::enter(Phase phase) {
  // The phase is set first because renderPhoneError() and renderPaybill() below read it to decide
  // what to show.
  m_phase = phase;
  const bool busy = phase != Phase::phone && phase != Phase::paybill;
  m_phonePage->setVisible(phase == Phase::phone);
  m_paybillPage->setVisible(phase == Phase::paybill);
  m_busy->setVisible(busy);
  switch (phase) {
    case Phase::initiating: m_busy->show(QStringLiteral("initiating"), [this] { return buildInitiatingPage(); }); break;
    case Phase::waiting: m_busy->show(QStringLiteral("waiting"), [this] { return buildWaitingPage(); }); break;
    case Phase::success: m_busy->show(QStringLiteral("success"), [this] { return buildSuccessPage(); }); break;
    case Phase::failed: m_busy->show(QStringLiteral("failed"), [this] { return buildFailedPage(); }); break;
    case Phase::phone:
    case Phase::paybill:
      // The next busy phase comes in afresh, not as a switch from the last one.
      m_busy->show(QStringLiteral("none"), [] { return new QWidget; });
      break;
  }
  if (busy) {
    setFixedHeight(kBusyHeight);
  } else {
    // setFixedHeight() sets both the minimum and the maximum, so both must be undone here.
    // Otherwise the input pages would stay at the height of the busy ones.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  }
  renderPhoneError();
  renderPaybill();
  updateGeometry();
  if (auto* overlay = ModalOverlay::enclosing(this)) overlay->update();
  if (phase == Phase::paybill || phase == Phase::phone) {
    if (QWidget* w = window()) w->update();
  }
}

// Both pages are redrawn, but each renderer shows the message only in its own phase, so it appears
// on the page in front and the other stays blank.
void MpesaPaymentSheet::setMessage(std::optional<QString> message) {
  m_message = std::move(message);
  renderPhoneError();
  renderPaybill();
}

void MpesaPaymentSheet::renderPhoneError() {
  const bool show = m_phase == Phase::phone && m_message.has_value();
  m_phoneError->setText(show ? *m_message : QString());
  m_phoneError->setVisible(show);
  // The style sheet selects on this property, and Qt does not restyle a widget when a dynamic
  // property changes, hence the repolish that follows.
  m_phoneField->setProperty("error", show);
  ui::repolish(m_phoneField);
}

void MpesaPaymentSheet::renderPaybill() {
  m_paybillWaiting->setText(
      QStringLiteral("The amount must match exactly. Checking automatically every few seconds… (") +
      elapsedLabel(m_elapsedSeconds) + u')');
  const bool note = m_phase == Phase::paybill && m_message.has_value();
  m_paybillNote->setText(note ? *m_message : QString());
  m_paybillNote->setVisible(note);
  // This runs on every elapsed tick, so the button is switched only when its state differs from
  // m_paybillBusy and not set again each second.
  if (BusyButton::isBusy(m_verify) != m_paybillBusy) BusyButton::setBusy(m_verify, m_paybillBusy);
}

// Tells whether an answer or timer may still act on the panel. It turns false as soon as closing
// begins, before the widget is gone. A sheet without an enclosing overlay counts as shown until
// closeSheet() is called.
bool MpesaPaymentSheet::shown() const {
  if (m_closed) return false;
  const ModalOverlay* overlay = ModalOverlay::enclosing(this);
  return !overlay || !overlay->isClosing();
}

// Ends the status checks and the elapsed count. The pause before onSuccess is not touched; its
// callback checks shown() for itself.
void MpesaPaymentSheet::stopTimers() {
  m_checkTimer.reset();
  m_elapsedTimer.reset();
}

void MpesaPaymentSheet::startElapsed() {
  m_elapsedSince = clock_::nowMs();
  m_elapsedSeconds = 0;
  m_elapsedTimer = TickSource::current().start(1s, TickSource::Repeat, [this] { elapsedTick(); });
}

void MpesaPaymentSheet::elapsedTick() {
  // The seconds come from the clock and not from counting ticks, so a late or dropped tick does
  // not make the count drift. A difference of 2999 ms still shows 2.
  m_elapsedSeconds = int((clock_::nowMs() - m_elapsedSince) / 1000);
  if (m_waitingElapsed) m_waitingElapsed->setText(elapsedLabel(m_elapsedSeconds));
  renderPaybill();
}

void MpesaPaymentSheet::setStep(qreal target) {
  m_stepTarget = target;
  // The old tween must end before a new one starts, or both would write m_stepProgress. The new
  // one begins at the progress reached so far, so the circles do not jump back.
  stopTween(m_stepAnim);
  m_stepAnim = tween(this, m_stepProgress, target, 600ms, Motion::easeOut(), [this](qreal v) {
    m_stepProgress = v;
    if (m_steps) static_cast<StepIndicator*>(m_steps.data())->setProgress(v);
  });
}

// May be called from any phase, since a late status answer can confirm an earlier push after the
// cashier has moved on. The timers are stopped before the check for a repeat, so no wait goes on
// behind the success page.
void MpesaPaymentSheet::succeed() {
  stopTimers();
  m_rippleAnim->stop();
  if (m_succeeded) return;  // a second confirmation of the same payment
  m_succeeded = true;
  enter(Phase::success);
  m_successPause = TickSource::current().start(1800ms, TickSource::Once, [this] {
    // Checked when the pause ends and not when it starts, because the sheet may have been closed
    // during those 1800 ms.
    if (!shown() || !m_onSuccess) return;
    // The caller closes the dialog, which may end this sheet before the call returns.
    const std::function<void()> handOn = m_onSuccess;
    handOn();
  });
}

// With no message the failed page shows only its title. The timers go first, so that no further
// tick can start a check while the failure is on screen.
void MpesaPaymentSheet::fail(std::optional<QString> message) {
  stopTimers();
  m_rippleAnim->stop();
  m_message = std::move(message);
  enter(Phase::failed);
}

void MpesaPaymentSheet::cancelAndReset() {
  // The push waited for is forgotten: a late answer of it counts only when it confirms
  // the money arrived, never as a refusal of whatever the cashier does next.
  m_checkoutRequestId.reset();
  stopTimers();
  m_rippleAnim->stop();
  // m_stkQuerying is left as it is: a query that is still out clears it on return. Until then
  // poll() for a new push returns early and does not count its ticks.
  setStep(0);
  m_message.reset();
  m_elapsedSeconds = 0;
  enter(Phase::phone);
}

void MpesaPaymentSheet::closeSheet() {
  stopTimers();
  m_rippleAnim->stop();
  // Set before the overlay is told to close, so that shown() is already false for any answer or
  // callback that arrives during the closing.
  m_closed = true;
  ModalOverlay::closeEnclosing(this);
}

void MpesaPaymentSheet::startPaybill() {
  stopTimers();
  // The count is shared with the STK wait, so it must start again from 0 or ticks of an earlier
  // wait would use up this one's limit.
  m_tickCount = 0;
  m_message.reset();
  enter(Phase::paybill);
  startElapsed();
  // enter() has drawn the page with the seconds of the previous wait. startElapsed() has since set
  // them to 0, and this second call puts that on screen.
  renderPaybill();
  m_checkTimer = TickSource::current().start(
      6s, TickSource::Repeat, [this] { async::start(pollPaybill(false), QStringLiteral("Pay Bill check")); });
}

QCoro::Task<void> MpesaPaymentSheet::initiate() {
  // The phase changes to initiating before the first co_await, so a second click on the button
  // ends here and sends no second push.
  if (m_phase != Phase::phone || !shown()) co_return;
  const QString phone = m_phoneField->text().trimmed();
  if (!isValidPhone(phone)) {
    setMessage(kInvalidPhone);
    co_return;
  }
  m_message.reset();
  m_elapsedSeconds = 0;
  enter(Phase::initiating);
  const QString reference = QStringLiteral("POS-") + QString::number(clock_::nowMs());
  // The sheet can be destroyed while the request is out, so after the await nothing of it may be
  // touched until self has been checked. The phone and reference are locals of the coroutine and
  // stay valid throughout.
  QPointer<MpesaPaymentSheet> self(this);
  auto task = m_service->initiateStkPush(m_groupId, phone, reference, m_amount);
  const MpesaInitResult result = co_await std::move(task);
  if (!self || !shown()) co_return;
  // A late answer of an earlier push may have ended this wait meanwhile.
  if (m_phase != Phase::initiating) co_return;
  // A missing request id counts as a failure even without an error text, because poll() would have
  // nothing to ask about.
  if (!result.checkoutRequestId || result.error) {
    fail(result.error);
    co_return;
  }
  // The id is stored before the timer starts, since poll() returns at once without one.
  m_checkoutRequestId = result.checkoutRequestId;
  enter(Phase::waiting);
  Motion::run(m_rippleAnim);
  startElapsed();
  m_tickCount = 0;
  m_checkTimer = TickSource::current().start(5s, TickSource::Repeat,
                                             [this] { async::start(poll(), QStringLiteral("M-Pesa status check")); });
}

QCoro::Task<void> MpesaPaymentSheet::poll() {
  // A tick that finds a query still out returns before the count goes up. The limit below
  // therefore counts ticks that were free to act, and slow answers make the whole wait longer.
  if (!m_checkoutRequestId || !shown() || m_stkQuerying) co_return;
  const int n = ++m_tickCount;
  // Ticks 1 to 60 are allowed and tick 61 gives up. At 5 s each that is 305 s if no tick was
  // skipped for an outstanding query.
  if (n > 60) {
    fail(QStringLiteral("Payment timed out. Please try again."));
    co_return;
  }
  // The steps follow the tick count and not an answer from the service. "Enter PIN" lights up from
  // tick 2, at 10 s, and "Verifying" from tick 5, at 25 s, which is also the first tick that sends
  // a query.
  if (n == 2) setStep(0.5);
  if (n <= 4) co_return;
  if (n == 5) setStep(1.0);
  // Keeps the id this query is about. The member may be reset or replaced by a new push during the
  // await, and the comparison afterwards needs the old value.
  const QString asked = *m_checkoutRequestId;
  m_stkQuerying = true;
  QPointer<MpesaPaymentSheet> self(this);
  auto task = m_service->queryStkStatus(asked, m_groupId);
  const MpesaStatusResult status = co_await std::move(task);
  if (!self) co_return;
  // Cleared before any of the returns below. If it stayed set, each later tick would stop at the
  // guard at the top.
  m_stkQuerying = false;
  if (!shown()) co_return;
  // Money that arrived is shown whichever push it answers; anything else about a push
  // that is no longer the one waited for says nothing about the current one.
  if (status.verified) {
    succeed();
    co_return;
  }
  if (m_checkoutRequestId != asked || m_succeeded) co_return;
  // Without a cancellation these two codes leave the payment undecided, so the coroutine ends
  // quietly and the next tick asks again. Any other code, or the cancelled flag with whatever
  // code, goes on to fail().
  if (!status.cancelled && (status.resultCode == 0 || status.resultCode == -1)) co_return;
  if (status.resultCode == 1032)
    fail(QStringLiteral("Payment cancelled by user."));
  else
    fail(status.message.value_or(QStringLiteral("Payment failed. Please try again.")));
}

// Shared by the timer and the Verify button. Only automatic checks count towards the limit and sit
// out the first two ticks; a manual one asks at once and leaves m_tickCount alone.
QCoro::Task<void> MpesaPaymentSheet::pollPaybill(bool manual) {
  if (!shown() || m_phase != Phase::paybill || m_paybillBusy) co_return;
  if (!manual) {
    ++m_tickCount;
    // Automatic queries run on ticks 3 to 100, the first one 18 s after the page opens. Tick 101
    // gives up, at 606 s if none was skipped while a check was out.
    if (m_tickCount > 100) {
      fail(QStringLiteral("No payment received. Please try again."));
      co_return;
    }
    if (m_tickCount <= 2) co_return;
  }
  m_paybillBusy = true;
  // Drawn before the await so that the button shows as busy for an automatic check too.
  renderPaybill();
  QPointer<MpesaPaymentSheet> self(this);
  auto task = m_service->queryPaybillPayment(m_groupId, paybillReference(), m_amount);
  const PaybillVerifyResult result = co_await std::move(task);
  if (!self) co_return;
  m_paybillBusy = false;
  renderPaybill();
  if (!shown() || m_phase != Phase::paybill) co_return;
  if (result.verified) {
    succeed();
    co_return;
  }
  // A payment of the wrong amount ends the wait with a failure, because further checks for the
  // same reference would not settle the difference by themselves.
  if (result.amountMismatch) {
    fail(result.message.value_or(QStringLiteral("Payment found but the amount does not match this sale.")));
    co_return;
  }
  // Only a cashier who pressed the button is told that nothing was found. An automatic check stays
  // silent and the next tick tries again.
  if (manual) setMessage(result.message.value_or(QStringLiteral("Payment not found yet — keep waiting.")));
}
