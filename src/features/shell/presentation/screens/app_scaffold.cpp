#include "features/shell/presentation/screens/app_scaffold.h"

#include "core/providers/auth_provider.h"
#include "core/providers/group_provider.h"
#include "core/providers/user_provider.h"
#include "core/services/preferences.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_logo.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "features/auth/presentation/screens/auth_wrapper.h"
#include "features/shell/presentation/widgets/group_switcher_fab.h"
#include "features/shell/screen_registry.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/bottom_sheet.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/user_avatar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>
#include <map>

namespace {

const QString kOpenTabsKey = QStringLiteral("desktop_open_tabs");
const QString kActiveTabKey = QStringLiteral("desktop_active_tab");

const QString kSignOut = QStringLiteral("Sign Out");
const QString kSignOutTitle = QStringLiteral("Sign Out?");
const QString kSignOutText = QStringLiteral("Are you sure you want to sign out? Your PIN will be cleared.");
const QString kCancel = QStringLiteral("Cancel");
const QString kEditProfile = QStringLiteral("Edit Profile");
const QString kMore = QStringLiteral("More");
const QString kAccount = QStringLiteral("Account");
const QString kTitle = QStringLiteral("Varnok");

constexpr char32_t kSignOutIcon = 0xED3B;
constexpr char32_t kEditIcon = 0xEB8B;
constexpr char32_t kChevronDown = 0xE95F;
constexpr char32_t kMoreIcon = 0xE402;

constexpr std::chrono::milliseconds kContentFade{220};
constexpr std::chrono::milliseconds kTabDecoration{200};
constexpr int kExtendedRailWidth = 220;
constexpr int kCompactRailWidth = 80;
constexpr int kTabBarHeight = 64;
constexpr int kBottomBarHeight = 68;
constexpr int kAvatarSize = 44;
constexpr int kMenuOffset = 48;

const ThemeColors& colors() { return AppTheme::current().colors(); }

using AppColors::mix;
using AppColors::withAlpha;

QFont sizedFont(int pixelSize, QFont::Weight weight) {
  QFont f = QApplication::font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

bool grants(const std::optional<QString>& key, const GroupPermissions& p) {
  if (!key) return true;
  if (*key == QLatin1String("sale")) return p.canSell;
  if (*key == QLatin1String("stock")) return p.canManageStock;
  if (*key == QLatin1String("products")) return p.canManageProducts;
  if (*key == QLatin1String("expenses")) return p.canManageExpenses;
  if (*key == QLatin1String("customers")) return p.canManageCustomers;
  return true;
}

// A painted button that runs `onClicked` when clicked.
class Clickable : public PaintedButton {
 public:
  explicit Clickable(QWidget* parent) : PaintedButton(parent) {
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (onClicked) onClicked();
    });
  }
  std::function<void()> onClicked;

 protected:
  [[nodiscard]] bool pressed() const { return isDown(); }
};

// One navigation entry in the rail or the bottom bar.
class NavButton : public Clickable {
 public:
  enum class Style { RailExtended, RailCompact, Bottom };

  NavButton(Style style, QString label, Glyph icon, Glyph activeIcon, QWidget* parent)
      : Clickable(parent), m_style(style), m_label(std::move(label)), m_icon(std::move(icon)),
        m_activeIcon(std::move(activeIcon)) {
    setAccessibleName(m_label);
    if (style == Style::RailCompact) setToolTip(m_label);
    switch (style) {
      case Style::RailExtended: setFixedHeight(48); break;
      case Style::RailCompact: setFixedSize(64, 52); break;
      case Style::Bottom: setMinimumHeight(kBottomBarHeight - 8); break;
    }
  }

  void setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    setProperty("selected", selected);
    update();
  }
  [[nodiscard]] bool isSelected() const { return m_selected; }
  [[nodiscard]] const QString& label() const { return m_label; }
  // Which glyph it draws now.
  [[nodiscard]] const Glyph& shownIcon() const { return m_selected ? m_activeIcon : m_icon; }

  [[nodiscard]] QSize sizeHint() const override {
    if (m_style == Style::RailExtended) return {kExtendedRailWidth - 24, 48};
    if (m_style == Style::RailCompact) return {64, 52};
    return {72, kBottomBarHeight - 8};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    const QColor fg = m_selected ? c.primary : c.mutedText;
    const QColor labelColor = m_selected ? c.primary : c.text;
    const bool hover = underMouse() && !m_selected;
    p.setPen(Qt::NoPen);

    if (m_style == Style::RailExtended) {
      const QRectF pill = QRectF(rect()).adjusted(0, 2, 0, -2);
      if (m_selected || hover) {
        p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
        p.drawRoundedRect(pill, 12, 12);
      }
      if (m_selected) {
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(pill.left(), pill.top() + 12, 3, pill.height() - 24), 1.5, 1.5);
      }
      shownIcon().paint(&p, QRectF(pill.left() + 16, pill.center().y() - 11, 22, 22), fg);
      p.setPen(labelColor);
      p.setFont(sizedFont(14, m_selected ? QFont::Bold : QFont::Medium));
      p.drawText(QRectF(pill.left() + 52, pill.top(), pill.width() - 60, pill.height()),
                 Qt::AlignLeft | Qt::AlignVCenter, m_label);
      return;
    }

    if (m_style == Style::RailCompact) {
      const QRectF pill(width() / 2.0 - 28, height() / 2.0 - 18, 56, 36);
      if (m_selected || hover) {
        p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
        p.drawRoundedRect(pill, 18, 18);
      }
      shownIcon().paint(&p, QRectF(pill.center().x() - 11, pill.center().y() - 11, 22, 22), fg);
      return;
    }

    // Bottom bar: the indicator pill behind the icon, the label below.
    const QRectF pill(width() / 2.0 - 30, 8, 60, 30);
    if (m_selected || hover) {
      p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
      p.drawRoundedRect(pill, 15, 15);
    }
    shownIcon().paint(&p, QRectF(pill.center().x() - 11, pill.center().y() - 11, 22, 22), fg);
    p.setPen(labelColor);
    p.setFont(sizedFont(12, m_selected ? QFont::Bold : QFont::Medium));
    const QFontMetrics fm(p.font());
    p.drawText(QRectF(2, pill.bottom() + 4, width() - 4, fm.height()), Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(m_label, Qt::ElideRight, width() - 4));
  }

 private:
  Style m_style;
  QString m_label;
  Glyph m_icon;
  Glyph m_activeIcon;
  bool m_selected = false;
};

// The red sign-out control at the foot of the rail.
class SignOutButton : public Clickable {
 public:
  SignOutButton(bool extended, QWidget* parent) : Clickable(parent), m_extended(extended) {
    setObjectName(QStringLiteral("railSignOutButton"));
    setToolTip(kSignOut);
    setAccessibleName(kSignOut);
    if (extended) {
      setFixedHeight(48);
    } else {
      setFixedSize(64, 56);
    }
  }
  void setExtended(bool extended) {
    m_extended = extended;
    if (extended) {
      setMinimumWidth(0);
      setMaximumWidth(QWIDGETSIZE_MAX);
      setFixedHeight(48);
    } else {
      setFixedSize(64, 56);
    }
    update();
  }
  [[nodiscard]] QSize sizeHint() const override { return m_extended ? QSize(kExtendedRailWidth - 24, 48) : QSize(64, 56); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = colors().error;
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlpha(red, 0.10));
      p.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 12, 12);
    }
    const Glyph icon = AppIcons::line(kSignOutIcon);
    p.setPen(red);
    if (m_extended) {
      icon.paint(&p, QRectF(16, height() / 2.0 - 11, 22, 22), red);
      p.setFont(sizedFont(14, QFont::DemiBold));
      p.drawText(QRectF(52, 0, width() - 56, height()), Qt::AlignLeft | Qt::AlignVCenter, kSignOut);
    } else {
      icon.paint(&p, QRectF(width() / 2.0 - 11, 8, 22, 22), red);
      p.setFont(sizedFont(11, QFont::DemiBold));
      p.drawText(QRectF(0, 34, width(), 16), Qt::AlignHCenter | Qt::AlignTop, kSignOut);
    }
  }

 private:
  bool m_extended;
};

// A 1-pixel line in the outline colour, vertical or horizontal.
class Line : public QWidget {
 public:
  Line(Qt::Orientation o, QWidget* parent) : QWidget(parent) {
    if (o == Qt::Vertical) {
      setFixedWidth(1);
    } else {
      setFixedHeight(1);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors().outline);
  }
};

// A panel on the surface colour with an optional 1-pixel edge.
class Panel : public QWidget {
 public:
  enum Edge { None = 0, Top = 1, Bottom = 2 };
  Panel(int edges, QWidget* parent) : QWidget(parent), m_edges(edges) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors().surface);
    if (m_edges & Top) p.fillRect(QRect(0, 0, width(), 1), colors().outline);
    if (m_edges & Bottom) p.fillRect(QRect(0, height() - 1, width(), 1), colors().outline);
  }

 private:
  int m_edges;
};

// The logo, optionally with rounded corners.
class Logo : public QWidget {
 public:
  Logo(int size, int radius, QWidget* parent) : QWidget(parent), m_size(size), m_radius(radius) {
    setObjectName(QStringLiteral("railLogo"));
    setFixedSize(size, size);
  }
  void setLogoSize(int size, int radius) {
    m_size = size;
    m_radius = radius;
    setFixedSize(size, size);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_radius > 0) {
      QPainterPath clip;
      clip.addRoundedRect(QRectF(0, 0, m_size, m_size), m_radius, m_radius);
      p.setClipPath(clip);
    }
    p.drawPixmap(QRect(0, 0, m_size, m_size), AppLogo::pixmap(m_size, devicePixelRatioF()));
  }

 private:
  int m_size;
  int m_radius;
};

// A small round "x" in a tab.
class TabCloseButton : public Clickable {
 public:
  explicit TabCloseButton(QWidget* parent) : Clickable(parent) {
    setFixedSize(16, 16);
    setToolTip(QStringLiteral("Close tab"));
    setFocusPolicy(Qt::NoFocus);
  }
  void setTint(double activeness) {
    m_activeness = activeness;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    const QColor tint = mix(c.mutedText, c.primary, m_activeness);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(tint, underMouse() ? 0.22 : 0.12));
    p.drawEllipse(QRectF(rect()));
    // An 11 px cross, centred.
    const QPointF m = QRectF(rect()).center();
    const qreal h = 3.2;
    p.setPen(QPen(tint, 1.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(m + QPointF(-h, -h), m + QPointF(h, h));
    p.drawLine(m + QPointF(-h, h), m + QPointF(h, -h));
  }

 private:
  double m_activeness = 0.0;
};

}  // namespace

namespace shell_detail {

// Holds the one screen that exists and cross-fades to the next: the old screen goes at
// once and a picture of it fades out over the new one as that fades in.
class ContentHost : public QWidget {
 public:
  explicit ContentHost(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("shellContent")); }

  std::function<void()> onResized;

  // Builds and shows the screen for `key` unless it is shown already.
  bool showScreen(int key, const std::function<QWidget*()>& build) {
    if (key == m_key && m_current) return false;
    const bool animate = Motion::enabled() && m_current && isVisible();
    if (animate) startSnapshot(m_current->grab());
    if (m_current) {
      QWidget* old = m_current;
      AppNavigator::markLeaving(old);  // it lives until deleted, but is no longer shown
      old->hide();
      old->deleteLater();
    }
    m_key = key;
    QWidget* screen = build();
    screen->setParent(this);
    screen->setGeometry(rect());
    m_current = screen;
    screen->show();
    screen->lower();
    if (animate) fadeIn(screen);
    if (onResized) onResized();
    return true;
  }

  [[nodiscard]] QWidget* current() const { return m_current; }
  [[nodiscard]] bool isFading() const { return m_snapshot != nullptr; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (m_current) m_current->setGeometry(rect());
    if (m_snapshot) m_snapshot->setGeometry(rect());
    if (onResized) onResized();
  }

 private:
  class Snapshot : public QWidget {
   public:
    Snapshot(QPixmap picture, QWidget* parent) : QWidget(parent), m_picture(std::move(picture)) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setOpacity(qreal o) {
      m_opacity = o;
      update();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setOpacity(m_opacity);
      p.drawPixmap(0, 0, m_picture);
    }

   private:
    QPixmap m_picture;
    qreal m_opacity = 1.0;
  };

  void startSnapshot(const QPixmap& picture) {
    if (m_snapshot) m_snapshot->deleteLater();
    auto* snapshot = new Snapshot(picture, this);
    snapshot->setGeometry(rect());
    snapshot->show();
    snapshot->raise();
    m_snapshot = snapshot;
    auto* out = new QVariantAnimation(snapshot);
    out->setStartValue(1.0);
    out->setEndValue(0.0);
    out->setDuration(Motion::durationMs(kContentFade));
    out->setEasingCurve(Motion::easeIn());
    QPointer<Snapshot> guarded(snapshot);
    QObject::connect(out, &QVariantAnimation::valueChanged, snapshot,
                     [guarded](const QVariant& v) { if (guarded) guarded->setOpacity(v.toReal()); });
    QObject::connect(out, &QVariantAnimation::finished, snapshot, [guarded] { if (guarded) guarded->deleteLater(); });
    Motion::run(out);
  }

  void fadeIn(QWidget* screen) {
    auto* effect = new QGraphicsOpacityEffect(screen);
    effect->setOpacity(0.0);
    screen->setGraphicsEffect(effect);
    auto* in = new QVariantAnimation(screen);
    in->setStartValue(0.0);
    in->setEndValue(1.0);
    in->setDuration(Motion::durationMs(kContentFade));
    in->setEasingCurve(Motion::easeOut());
    QPointer<QGraphicsOpacityEffect> guarded(effect);
    QPointer<QWidget> target(screen);
    QObject::connect(in, &QVariantAnimation::valueChanged, screen,
                     [guarded](const QVariant& v) { if (guarded) guarded->setOpacity(v.toReal()); });
    // An opacity effect costs every repaint; the screen stands without one once it is in.
    QObject::connect(in, &QVariantAnimation::finished, screen, [target, guarded] {
      if (target && guarded && target->graphicsEffect() == guarded) target->setGraphicsEffect(nullptr);
    });
    Motion::run(in, QAbstractAnimation::DeleteWhenStopped);
  }

  int m_key = -1;
  QPointer<QWidget> m_current;
  QPointer<Snapshot> m_snapshot;
};

// The side rail: header, destinations and the sign-out foot, scrolling when too short.
class NavRail : public QWidget {
 public:
  explicit NavRail(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("navRail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);

    auto* inner = new QWidget(m_scroll);
    m_column = new QVBoxLayout(inner);
    m_column->setSpacing(2);

    m_header = new QWidget(inner);
    m_header->setObjectName(QStringLiteral("railHeader"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(10);
    m_logo = new Logo(32, 0, m_header);
    header->addWidget(m_logo, 0, Qt::AlignVCenter);
    m_title = new QLabel(kTitle, m_header);
    m_title->setObjectName(QStringLiteral("railTitle"));
    m_title->setFont(sizedFont(18, QFont::ExtraBold));
    m_title->setProperty("tone", QStringLiteral("primary"));
    header->addWidget(m_title, 1, Qt::AlignVCenter);
    m_column->addWidget(m_header);
    m_column->addSpacing(12);
    m_divider = new Line(Qt::Horizontal, inner);
    m_column->addWidget(m_divider);
    m_column->addSpacing(10);

    m_destinations = new QVBoxLayout;
    m_destinations->setSpacing(2);
    m_column->addLayout(m_destinations);
    m_column->addStretch(1);
    m_column->addSpacing(12);
    m_signOut = new SignOutButton(true, inner);
    m_signOut->onClicked = [this] {
      if (onSignOut) onSignOut();
    };
    m_column->addWidget(m_signOut);
    m_scroll->setWidget(inner);
  }

  std::function<void(int position)> onChosen;
  std::function<void()> onSignOut;

  void setEntries(const QList<int>& visible, int activeNavIndex, bool extended) {
    if (visible != m_entries || extended != m_extended || m_buttons.isEmpty()) {
      rebuild(visible, extended);
    }
    // The active tab's entry, or the first when it is not shown.
    int selected = visible.indexOf(activeNavIndex);
    if (selected < 0) selected = 0;
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setSelected(i == selected);
  }

  [[nodiscard]] bool extended() const { return m_extended; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors().surface);
  }

 private:
  void rebuild(const QList<int>& visible, bool extended) {
    m_entries = visible;
    m_extended = extended;
    setProperty("extended", extended);
    for (auto* b : m_buttons) b->deleteLater();
    m_buttons.clear();

    const int width = extended ? kExtendedRailWidth : kCompactRailWidth;
    setFixedWidth(width);
    if (extended) {
      m_column->setContentsMargins(12, 18, 12, 16);
      m_logo->setLogoSize(32, 0);
      m_title->show();
      m_header->setFixedWidth(200 - 24);
      static_cast<QHBoxLayout*>(m_header->layout())->setContentsMargins(8, 0, 0, 0);
    } else {
      m_column->setContentsMargins(8, 18, 8, 16);
      m_logo->setLogoSize(40, 8);
      m_title->hide();
      m_header->setFixedWidth(kCompactRailWidth - 16);
      static_cast<QHBoxLayout*>(m_header->layout())->setContentsMargins(12, 0, 0, 0);
    }
    m_signOut->setExtended(extended);

    const auto& items = AppScaffold::navItems();
    for (int position = 0; position < visible.size(); ++position) {
      const int index = visible[position];
      const auto& item = items[index];
      auto* button = new NavButton(extended ? NavButton::Style::RailExtended : NavButton::Style::RailCompact,
                                   item.label, item.icon, item.activeIcon, m_scroll->widget());
      button->setObjectName(QStringLiteral("railDestination_%1").arg(index));
      button->onClicked = [this, position] {
        if (onChosen) onChosen(position);
      };
      m_destinations->addWidget(button, 0, extended ? Qt::Alignment() : Qt::AlignHCenter);
      m_buttons.append(button);
    }
    m_column->setAlignment(m_signOut, extended ? Qt::Alignment() : Qt::AlignHCenter);
    m_column->setAlignment(m_header, extended ? Qt::Alignment() : Qt::AlignHCenter);
  }

  QScrollArea* m_scroll;
  QVBoxLayout* m_column;
  QWidget* m_header;
  Logo* m_logo;
  QLabel* m_title;
  Line* m_divider;
  QVBoxLayout* m_destinations;
  SignOutButton* m_signOut;
  QList<NavButton*> m_buttons;
  QList<int> m_entries;
  bool m_extended = true;
};

// One open tab: icon, label and (while more than one is open) a close button. Its
// decoration follows the active state over 200 ms.
class TabChip : public Clickable {
 public:
  TabChip(int navIndex, QWidget* parent) : Clickable(parent), m_navIndex(navIndex) {
    const auto& item = AppScaffold::navItems()[navIndex];
    m_label = item.label;
    m_icon = item.icon;
    m_activeIcon = item.activeIcon;
    setObjectName(QStringLiteral("tab_%1").arg(navIndex));
    setAccessibleName(m_label);
    setFixedHeight(kTabBarHeight - 16);
    // Tabs keep their width; the strip scrolls instead of squeezing the labels.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_close = new TabCloseButton(this);
    m_close->setObjectName(QStringLiteral("tabClose_%1").arg(navIndex));
    m_close->hide();
    m_close->onClicked = [this] {
      if (onClose) onClose();
    };
  }

  std::function<void()> onClose;

  [[nodiscard]] int navIndex() const { return m_navIndex; }
  [[nodiscard]] bool isActive() const { return m_active; }

  void setState(bool active, bool closable) {
    const bool first = !m_initialised;
    m_initialised = true;
    if (closable != m_closable) {
      m_closable = closable;
      m_close->setVisible(closable);
      updateGeometry();
    }
    if (active == m_active && !first) return;
    m_active = active;
    setProperty("active", active);
    animateTo(active ? 1.0 : 0.0, first);
    updateGeometry();
  }

  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics fm(sizedFont(13, QFont::ExtraBold));
    const int w = 14 + 16 + 8 + fm.horizontalAdvance(m_label) + (m_closable ? 8 + 16 : 0) + 14;
    return {w, kTabBarHeight - 16};
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    Clickable::resizeEvent(event);
    m_close->move(width() - 14 - 16, (height() - 16) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors();
    const QRectF box = QRectF(rect());
    QPainterPath top;
    top.addRoundedRect(box.adjusted(0, 0, 0, 10), 10, 10);
    p.setClipRect(box);
    if (m_t > 0.0 || underMouse()) {
      QColor fill = withAlpha(c.primary, 0.08 * m_t);
      if (underMouse() && m_t < 1.0) fill = mix(withAlpha(c.fieldHover, 1.0 - m_t), withAlpha(c.primary, 0.08), m_t);
      p.fillPath(top, fill);
    }
    if (m_t > 0.0) {
      p.fillRect(QRectF(box.left(), box.bottom() - 3 + 1, box.width(), 3), withAlpha(c.primary, m_t));
    }
    const QColor fg = mix(c.mutedText, c.primary, m_t);
    const QColor text = mix(c.text, c.primary, m_t);
    const Glyph& glyph = m_t >= 0.5 ? m_activeIcon : m_icon;
    glyph.paint(&p, QRectF(14, height() / 2.0 - 8, 16, 16), fg);
    p.setPen(text);
    p.setFont(sizedFont(13, m_t >= 0.5 ? QFont::ExtraBold : QFont::Medium));
    const int right = m_closable ? width() - 14 - 16 - 8 : width() - 14;
    p.drawText(QRectF(38, 0, right - 38, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    m_close->setTint(m_t);
  }

 private:
  void animateTo(double target, bool instant) {
    if (m_animation) m_animation->stop();
    if (instant || !Motion::enabled()) {
      m_t = target;
      update();
      return;
    }
    auto* a = new QVariantAnimation(this);
    a->setStartValue(m_t);
    a->setEndValue(target);
    a->setDuration(Motion::durationMs(kTabDecoration));
    a->setEasingCurve(Motion::easeOut());
    connect(a, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_t = v.toReal();
      update();
    });
    m_animation = a;
    Motion::run(a, QAbstractAnimation::DeleteWhenStopped);
  }

  int m_navIndex;
  QString m_label;
  Glyph m_icon;
  Glyph m_activeIcon;
  TabCloseButton* m_close;
  bool m_active = false;
  bool m_closable = false;
  bool m_initialised = false;
  double m_t = 0.0;
  QPointer<QVariantAnimation> m_animation;
};

// The open tabs in a row that scrolls sideways.
class TabStrip : public QScrollArea {
 public:
  explicit TabStrip(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("openTabs"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kTabBarHeight - 1);
    auto* row = new QWidget(this);
    m_row = new QHBoxLayout(row);
    m_row->setContentsMargins(12, 16, 12, 0);
    m_row->setSpacing(4);
    m_row->addStretch(1);
    setWidget(row);
    // Soft edges say there are more tabs out of sight.
    m_leftFade = new EdgeFade(Qt::LeftEdge, this);
    m_rightFade = new EdgeFade(Qt::RightEdge, this);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { placeFades(); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeFades(); });
  }

  std::function<void(int position)> onTapped;
  std::function<void(int position)> onClose;

  void setTabs(const QList<int>& tabs, int activePosition) {
    // Keep the chips that stay, so their decoration can animate.
    for (auto it = m_chips.begin(); it != m_chips.end();) {
      if (!tabs.contains(it->first)) {
        it->second->deleteLater();
        m_row->removeWidget(it->second);
        it = m_chips.erase(it);
      } else {
        ++it;
      }
    }
    const bool closable = tabs.size() > 1;
    for (int position = 0; position < tabs.size(); ++position) {
      const int index = tabs[position];
      TabChip*& chip = m_chips[index];
      if (!chip) chip = new TabChip(index, widget());
      chip->onClicked = [this, position] {
        if (onTapped) onTapped(position);
      };
      chip->onClose = [this, position] {
        if (onClose) onClose(position);
      };
      m_row->removeWidget(chip);
      m_row->insertWidget(position, chip);
      chip->show();
      chip->setState(position == activePosition, closable);
    }
    if (auto it = m_chips.find(tabs.value(activePosition, -1)); it != m_chips.end()) {
      QPointer<TabChip> active(it->second);
      QMetaObject::invokeMethod(
          this, [this, active] { if (active) ensureWidgetVisible(active, 24, 0); }, Qt::QueuedConnection);
    }
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    placeFades();
  }
  void wheelEvent(QWheelEvent* event) override {
    // A plain wheel moves the row sideways: there is nothing to scroll up or down.
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta / 2);
    event->accept();
  }

 private:
  class EdgeFade : public QWidget {
   public:
    EdgeFade(Qt::Edge edge, QWidget* parent) : QWidget(parent), m_edge(edge) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
      hide();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      QLinearGradient g(0, 0, width(), 0);
      QColor solid = colors().surface;
      QColor clear = solid;
      clear.setAlpha(0);
      g.setColorAt(0, m_edge == Qt::LeftEdge ? solid : clear);
      g.setColorAt(1, m_edge == Qt::LeftEdge ? clear : solid);
      p.fillRect(rect(), g);
    }

   private:
    Qt::Edge m_edge;
  };

  void placeFades() {
    constexpr int kFade = 28;
    const QScrollBar* bar = horizontalScrollBar();
    m_leftFade->setGeometry(0, 0, kFade, height());
    m_rightFade->setGeometry(width() - kFade, 0, kFade, height());
    m_leftFade->setVisible(bar->value() > bar->minimum());
    m_rightFade->setVisible(bar->value() < bar->maximum());
    m_leftFade->raise();
    m_rightFade->raise();
  }

  QHBoxLayout* m_row;
  std::map<int, TabChip*> m_chips;
  EdgeFade* m_leftFade = nullptr;
  EdgeFade* m_rightFade = nullptr;
};

// The bar below the content of the narrow layout.
class BottomBar : public QWidget {
 public:
  explicit BottomBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bottomNav"));
    setFixedHeight(kBottomBarHeight);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(6, 4, 6, 4);
    m_row->setSpacing(2);
  }

  std::function<void(int position)> onChosen;
  std::function<void()> onMore;

  void setEntries(const QList<int>& visible, int activeNavIndex) {
    const QList<int> shown = visible.mid(0, AppScaffold::kBottomBarEntries);
    if (shown != m_entries || m_buttons.isEmpty()) rebuild(shown);
    const int selected = shown.indexOf(activeNavIndex);
    for (int i = 0; i < m_buttons.size(); ++i) m_buttons[i]->setSelected(i == selected);
    m_more->setSelected(selected < 0);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors().surface);
    p.fillRect(QRect(0, 0, width(), 1), colors().outline);
  }

 private:
  void rebuild(const QList<int>& shown) {
    m_entries = shown;
    for (auto* b : m_buttons) b->deleteLater();
    m_buttons.clear();
    if (m_more) m_more->deleteLater();
    const auto& items = AppScaffold::navItems();
    for (int position = 0; position < shown.size(); ++position) {
      const auto& item = items[shown[position]];
      auto* button = new NavButton(NavButton::Style::Bottom, item.label, item.icon, item.activeIcon, this);
      button->setObjectName(QStringLiteral("bottomNav_%1").arg(shown[position]));
      button->onClicked = [this, position] {
        if (onChosen) onChosen(position);
      };
      m_row->addWidget(button, 1);
      m_buttons.append(button);
    }
    const Glyph more = AppIcons::materialCode(kMoreIcon);
    m_more = new NavButton(NavButton::Style::Bottom, kMore, more, more, this);
    m_more->setObjectName(QStringLiteral("bottomNavMore"));
    m_more->onClicked = [this] {
      if (onMore) onMore();
    };
    m_row->addWidget(m_more, 1);
  }

  QHBoxLayout* m_row;
  QList<NavButton*> m_buttons;
  NavButton* m_more = nullptr;
  QList<int> m_entries;
};

// The account menu's face: the account avatar and a small chevron. A click on the avatar
// opens the profile editor; a click anywhere else on the button opens the menu.
class AccountButton : public Clickable {
 public:
  explicit AccountButton(QWidget* parent) : Clickable(parent) {
    setObjectName(QStringLiteral("accountMenuButton"));
    setToolTip(kAccount);
    setAccessibleName(kAccount);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 8, 3);
    row->setSpacing(4);
    m_avatar = new UserAvatar(std::nullopt, QString(), kAvatarSize, {}, this);
    m_avatar->setObjectName(QStringLiteral("accountAvatar"));
    row->addWidget(m_avatar);
    m_chevron = new QLabel(this);
    m_chevron->setObjectName(QStringLiteral("accountChevron"));
    m_chevron->setFixedSize(16, 16);
    m_chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_chevron);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refreshChevron();
  }

  [[nodiscard]] UserAvatar* avatar() const { return m_avatar; }

  void refreshChevron() { m_chevron->setPixmap(AppIcons::line(kChevronDown).pixmap(16, colors().mutedText, devicePixelRatioF())); }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!underMouse()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors().fieldHover);
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
  }

 private:
  UserAvatar* m_avatar;
  QLabel* m_chevron;
};

}  // namespace shell_detail

namespace {

using shell_detail::AccountButton;

// The account menu: a small pop-up card with "Edit Profile" and, after a line, the red
// "Sign Out". The card is opaque and its window is cut to the card's rounded shape:
// without a compositing window manager a see-through window shows black wherever it is
// see-through, so the card draws no soft shadow of its own.
class AccountMenu : public QWidget {
 public:
  static constexpr qreal kRadius = 12;

  AccountMenu(QWidget* parent, std::function<void()> onEdit, std::function<void()> onSignOut)
      : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
    setObjectName(QStringLiteral("accountMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(2);
    column->addWidget(row(QStringLiteral("accountMenuEditProfile"), AppIcons::line(kEditIcon), kEditProfile, false,
                          std::move(onEdit)));
    auto* line = new Line(Qt::Horizontal, this);
    column->addSpacing(4);
    column->addWidget(line);
    column->addSpacing(4);
    column->addWidget(row(QStringLiteral("accountMenuSignOut"), AppIcons::line(kSignOutIcon), kSignOut, true,
                          std::move(onSignOut)));
    setFixedWidth(198);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    QBitmap shape(size());
    shape.fill(Qt::color0);
    QPainter p(&shape);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.end();
    setMask(shape);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), colors().surface);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors().outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
  }

 private:
  class Row : public Clickable {
   public:
    Row(Glyph icon, QString text, bool destructive, QWidget* parent)
        : Clickable(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_destructive(destructive) {
      setFixedHeight(42);
      setAccessibleName(m_text);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const auto& c = colors();
      const QColor fg = m_destructive ? c.error : c.text;
      if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_destructive ? withAlpha(c.error, 0.10) : c.primaryTint);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
      }
      m_icon.paint(&p, QRectF(12, height() / 2.0 - 10, 20, 20), m_destructive ? c.error : c.mutedText);
      p.setPen(fg);
      p.setFont(sizedFont(14, QFont::DemiBold));
      p.drawText(QRectF(44, 0, width() - 48, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

   private:
    Glyph m_icon;
    QString m_text;
    bool m_destructive;
  };

  QWidget* row(const QString& name, Glyph icon, const QString& text, bool destructive, std::function<void()> action) {
    auto* r = new Row(std::move(icon), text, destructive, this);
    r->setObjectName(name);
    QPointer<AccountMenu> self(this);
    r->onClicked = [self, action = std::move(action)] {
      if (self) self->close();
      if (action) action();
    };
    return r;
  }
};

// The rows of the "More" sheet: the entries after the first four, then "Sign Out".
class MoreSheet : public QWidget {
 public:
  MoreSheet(const QList<int>& entries, int activeNavIndex, std::function<void(int navIndex)> onChosen,
            std::function<void()> onSignOut) {
    setObjectName(QStringLiteral("moreSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 16);
    column->setSpacing(2);
    const auto& items = AppScaffold::navItems();
    for (int index : entries) {
      const bool selected = index == activeNavIndex;
      auto* r = new SheetRow(selected ? items[index].activeIcon : items[index].icon, items[index].label, selected,
                             false, this);
      r->setObjectName(QStringLiteral("moreRow_%1").arg(index));
      r->setProperty("selected", selected);
      r->onClicked = [onChosen, index] {
        if (onChosen) onChosen(index);
      };
      column->addWidget(r);
    }
    column->addSpacing(6);
    column->addWidget(new Line(Qt::Horizontal, this));
    column->addSpacing(6);
    auto* signOut = new SheetRow(AppIcons::line(kSignOutIcon), kSignOut, false, true, this);
    signOut->setObjectName(QStringLiteral("moreSignOut"));
    signOut->onClicked = std::move(onSignOut);
    column->addWidget(signOut);
  }

 private:
  class SheetRow : public Clickable {
   public:
    SheetRow(Glyph icon, QString text, bool selected, bool destructive, QWidget* parent)
        : Clickable(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_selected(selected),
          m_destructive(destructive) {
      setFixedHeight(52);
      setAccessibleName(m_text);
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const auto& c = colors();
      if (m_selected || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(m_selected ? c.primaryTint : c.fieldHover);
        p.drawRoundedRect(QRectF(rect()), 12, 12);
      }
      const QColor iconColor = m_destructive ? c.error : m_selected ? AppColors::brandBlue : c.mutedText;
      m_icon.paint(&p, QRectF(16, height() / 2.0 - 11, 22, 22), iconColor);
      p.setPen(m_destructive ? c.error : m_selected ? c.primary : c.text);
      p.setFont(sizedFont(15, m_selected ? QFont::Bold : QFont::Medium));
      p.drawText(QRectF(54, 0, width() - 60, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

   private:
    Glyph m_icon;
    QString m_text;
    bool m_selected;
    bool m_destructive;
  };
};

// The content of the sign-out confirmation.
QWidget* signOutDialogContent() {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("signOutDialog"));
  card->setProperty("card", true);
  card->setFixedWidth(400);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(24, 22, 24, 20);
  column->setSpacing(10);
  auto* title = new QLabel(kSignOutTitle, card);
  title->setObjectName(QStringLiteral("signOutTitle"));
  title->setProperty("role", QStringLiteral("title"));
  column->addWidget(title);
  auto* text = new QLabel(kSignOutText, card);
  text->setObjectName(QStringLiteral("signOutText"));
  text->setWordWrap(true);
  text->setProperty("tone", QStringLiteral("muted"));
  column->addWidget(text);
  column->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* cancel = new QPushButton(kCancel, card);
  cancel->setObjectName(QStringLiteral("signOutCancelButton"));
  cancel->setProperty("variant", QStringLiteral("text"));
  cancel->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(cancel);
  auto* confirm = new QPushButton(kSignOut, card);
  confirm->setObjectName(QStringLiteral("signOutConfirmButton"));
  confirm->setProperty("variant", QStringLiteral("destructive"));
  confirm->setCursor(Qt::PointingHandCursor);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, false); });
  QObject::connect(confirm, &QPushButton::clicked, card, [card] { BarrierDialog::close(card, true); });
  return card;
}

}  // namespace

// ---- AppScaffold ------------------------------------------------------------------------

const QList<AppScaffold::NavItem>& AppScaffold::navItems() {
  static const QList<NavItem> items = [] {
    const auto line = [](char32_t cp) { return AppIcons::line(cp); };
    const std::optional<QString> none;
    return QList<NavItem>{
        {QStringLiteral("Dashboard"), line(0xEA8F), line(0xEA93), none},
        {QStringLiteral("POS"), line(0xEF62), line(0xEF62), QStringLiteral("sale")},
        {QStringLiteral("Sales"), line(0xEEAF), line(0xEEAF), QStringLiteral("sale")},
        {QStringLiteral("Products"), line(0xE9F7), line(0xE9F7), QStringLiteral("products")},
        {QStringLiteral("Stock"), line(0xE9FB), line(0xE9FB), QStringLiteral("stock")},
        {QStringLiteral("Customers"), line(0xEE54), line(0xEE54), QStringLiteral("customers")},
        {QStringLiteral("Expenses"), line(0xF0A2), line(0xF0A2), QStringLiteral("expenses")},
        {QStringLiteral("Chat"), line(0xED6F), line(0xED97), none},
        {QStringLiteral("Reports"), line(0xEB2F), line(0xEB2F), none},
        {QStringLiteral("My Group"), AppIcons::materialCode(0xF0DB), AppIcons::materialCode(0xF7C8), none},
        {QStringLiteral("Settings"), line(0xEF45), line(0xEF45), none},
    };
  }();
  return items;
}

QList<int> AppScaffold::visibleNavItems(const GroupPermissions& permissions) {
  QList<int> visible;
  const auto& items = navItems();
  for (int i = 0; i < items.size(); ++i) {
    if (grants(items[i].permissionKey, permissions)) visible.append(i);
  }
  return visible;
}

AppScaffold::AppScaffold(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("appScaffold"));
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  root->addWidget(buildNavRail());
  m_railDivider = new Line(Qt::Vertical, this);
  m_railDivider->setObjectName(QStringLiteral("railDivider"));
  root->addWidget(m_railDivider);

  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildTabBar());
  m_content = new shell_detail::ContentHost(this);
  column->addWidget(m_content, 1);
  column->addWidget(buildBottomNav());
  root->addLayout(column, 1);

  m_floatingSwitcher = new GroupSwitcherFab(m_container, GroupSwitcherFab::Placement::Floating, m_content);
  m_content->onResized = [this] { placeFloatingSwitcher(); };

  restoreTabs();
  buildProfileItem();
  m_permissionsSubscription = m_container.listen(groupPermissionsProvider, [this](const GroupPermissions&) { render(); });
}

AppScaffold::~AppScaffold() = default;

QWidget* AppScaffold::currentScreen() const { return m_content->current(); }

QWidget* AppScaffold::buildNavRail() {
  m_rail = new shell_detail::NavRail(this);
  m_rail->onChosen = [this](int position) { onNavDestinationSelected(position, m_visible); };
  m_rail->onSignOut = [this] { showSignOutDialog(); };
  return m_rail;
}

QWidget* AppScaffold::buildTabBar() {
  auto* bar = new Panel(Panel::Bottom, this);
  bar->setObjectName(QStringLiteral("tabBar"));
  bar->setFixedHeight(kTabBarHeight);
  m_tabBar = bar;
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 16, 1);
  row->setSpacing(0);
  m_tabs = new shell_detail::TabStrip(bar);
  m_tabs->onTapped = [this](int position) { onTabTapped(position); };
  m_tabs->onClose = [this](int position) { closeTab(position); };
  row->addWidget(m_tabs, 1);
  m_tabBarSwitcher = new GroupSwitcherFab(m_container, GroupSwitcherFab::Placement::TabBar, bar);
  row->addWidget(m_tabBarSwitcher, 0, Qt::AlignVCenter);
  row->addSpacing(10);
  row->addWidget(buildUserProfile(), 0, Qt::AlignVCenter);
  return bar;
}

QWidget* AppScaffold::buildBottomNav() {
  m_bottomBar = new shell_detail::BottomBar(this);
  m_bottomBar->onChosen = [this](int position) { onNavDestinationSelected(position, m_visible); };
  m_bottomBar->onMore = [this] { showMoreSheet(m_visible); };
  return m_bottomBar;
}

QWidget* AppScaffold::buildUserProfile() {
  m_account = new shell_detail::AccountButton(this);
  QPointer<AppScaffold> self(this);
  m_account->avatar()->setOnTap([self] {
    if (self) self->pushProfileEdit();
  });
  m_account->onClicked = [self] {
    if (!self) return;
    auto* menu = new AccountMenu(
        self, [self] { if (self) self->pushProfileEdit(); }, [self] { if (self) self->showSignOutDialog(); });
    menu->adjustSize();
    const QPoint below = self->m_account->mapToGlobal(QPoint(self->m_account->width() - menu->width(), kMenuOffset));
    menu->move(below);
    menu->show();
  };
  return m_account;
}

// The account avatar follows the profile and the session.
void AppScaffold::buildProfileItem() {
  const auto update = [this] {
    const CurrentUserProfileState& profile = m_container.read(currentUserProfileProvider).state();
    const SessionState& session = m_container.read(authStateProvider).state();
    UserAvatar* avatar = m_account->avatar();
    const bool signedIn = session.loaded && session.user.has_value();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(avatar->graphicsEffect());
    if (profile.profile) {
      const UserModel& p = *profile.profile;
      std::optional<QString> photo;
      if (p.image && !p.image->isEmpty()) {
        photo = p.image;
      } else if (p.photoUrl && !p.photoUrl->isEmpty()) {
        photo = p.photoUrl;
      }
      avatar->setPhotoUrl(photo);
      avatar->setInitials(p.initials());
      if (effect) avatar->setGraphicsEffect(nullptr);
      avatar->setProperty("state", QStringLiteral("profile"));
      avatar->show();
    } else if (profile.isLoading && signedIn) {
      const QString source = session.user->name && !session.user->name->isEmpty()
                                 ? *session.user->name
                                 : session.user->email.section(QLatin1Char('@'), 0, 0);
      QString initial = QStringLiteral("?");
      if (!source.isEmpty()) initial = source.left(source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1).toUpper();
      avatar->setPhotoUrl(std::nullopt);
      avatar->setInitials(initial);
      if (!effect) {
        effect = new QGraphicsOpacityEffect(avatar);
        avatar->setGraphicsEffect(effect);
      }
      effect->setOpacity(0.6);
      avatar->setProperty("state", QStringLiteral("loading"));
      avatar->show();
    } else {
      avatar->hide();
      avatar->setProperty("state", QStringLiteral("none"));
    }
  };
  m_profileSubscription = m_container.listen(currentUserProfileProvider, [update](CurrentUserProfileNotifier&) { update(); });
  m_sessionSubscription = m_container.listen(authStateProvider, [update](SessionNotifier&) { update(); });
}

void AppScaffold::restoreTabs() {
  auto settings = prefs::open();
  const QStringList saved = settings->value(kOpenTabsKey).toStringList();
  QList<int> restored;
  for (const QString& text : saved) {
    bool ok = false;
    const int index = text.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= ScreenRegistry::kNavigationEntries) continue;
    if (!restored.contains(index)) restored.append(index);
  }
  if (restored.isEmpty()) return;
  int activeIndex = restored.first();
  const QVariant stored = settings->value(kActiveTabKey);
  if (stored.isValid()) {
    bool ok = false;
    const int value = stored.toInt(&ok);
    activeIndex = ok ? value : -1;
  }
  m_openTabs = restored;
  m_activeTab = std::max(0, static_cast<int>(restored.indexOf(activeIndex)));
}

void AppScaffold::sanitiseTabsForPermissions(const QList<int>& visible) {
  QList<int> kept;
  for (int index : m_openTabs) {
    if (visible.contains(index)) kept.append(index);
  }
  if (kept.isEmpty()) {
    m_openTabs = {0};
    m_activeTab = 0;
    return;
  }
  if (kept.size() == m_openTabs.size()) return;
  m_openTabs = kept;
  m_activeTab = std::clamp(m_activeTab, 0, static_cast<int>(kept.size()) - 1);
}

void AppScaffold::onNavDestinationSelected(int position, const QList<int>& visible) {
  if (position < 0 || position >= visible.size()) return;
  onAllNavIndexSelected(visible[position]);
}

void AppScaffold::onAllNavIndexSelected(int navIndex) {
  if (navIndex < 0 || navIndex >= ScreenRegistry::kNavigationEntries) return;
  const int open = m_openTabs.indexOf(navIndex);
  if (open >= 0) {
    m_activeTab = open;
  } else {
    m_openTabs.append(navIndex);
    m_activeTab = static_cast<int>(m_openTabs.size()) - 1;
  }
  render();
  persistTabs();
}

void AppScaffold::onTabTapped(int position) {
  if (position < 0 || position >= m_openTabs.size()) return;
  m_activeTab = position;
  render();
  persistTabs();
}

void AppScaffold::closeTab(int position) {
  if (m_openTabs.size() <= 1 || position < 0 || position >= m_openTabs.size()) return;
  m_openTabs.removeAt(position);
  if (m_activeTab >= position) {
    m_activeTab = std::clamp(m_activeTab - 1, 0, static_cast<int>(m_openTabs.size()) - 1);
  }
  render();
  persistTabs();
}

void AppScaffold::persistTabs() const {
  QStringList tabs;
  for (int index : m_openTabs) tabs << QString::number(index);
  auto settings = prefs::open();
  settings->setValue(kOpenTabsKey, tabs);
  settings->setValue(kActiveTabKey, m_openTabs.at(m_activeTab));
}

void AppScaffold::render() {
  m_visible = visibleNavItems(m_container.read(groupPermissionsProvider));
  sanitiseTabsForPermissions(m_visible);

  m_wide = width() > kNarrowMaxWidth;
  m_extended = width() > kCompactRailMaxWidth;
  m_rail->setVisible(m_wide);
  m_railDivider->setVisible(m_wide);
  m_tabBar->setVisible(m_wide);
  m_bottomBar->setVisible(!m_wide);
  m_floatingSwitcher->setVisible(!m_wide);

  const int active = activeNavIndex();
  if (m_wide) {
    m_rail->setEntries(m_visible, active, m_extended);
    m_tabs->setTabs(m_openTabs, m_activeTab);
  } else {
    m_bottomBar->setEntries(m_visible, active);
  }
  m_content->showScreen(active, [this, active] { return ScreenRegistry::build(active, m_container); });
  placeFloatingSwitcher();
}

void AppScaffold::placeFloatingSwitcher() {
  if (!m_floatingSwitcher || m_wide) return;
  m_floatingSwitcher->adjustSize();
  const QSize size = m_floatingSwitcher->sizeHint();
  m_floatingSwitcher->setGeometry(10, m_content->height() - size.height() - 10, size.width(), size.height());
  m_floatingSwitcher->raise();
}

void AppScaffold::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() > kNarrowMaxWidth;
  const bool extended = width() > kCompactRailMaxWidth;
  if (wide != m_wide || extended != m_extended) render();
}

void AppScaffold::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange ||
      event->type() == QEvent::StyleChange) {
    if (m_account) m_account->refreshChevron();
    update();
  }
}

void AppScaffold::showMoreSheet(const QList<int>& visible) {
  const QList<int> later = visible.mid(kBottomBarEntries);
  QPointer<AppScaffold> self(this);
  auto* sheet = new MoreSheet(
      later, activeNavIndex(),
      [self](int navIndex) {
        if (!self) return;
        self->onAllNavIndexSelected(navIndex);
        if (auto* top = BottomSheet::topmost(self)) top->done();
      },
      [self] {
        if (!self) return;
        if (auto* top = BottomSheet::topmost(self)) top->done();
        self->showSignOutDialog();
      });
  BottomSheet::Options options;
  options.cornerRadius = 20;
  options.showHandle = true;
  BottomSheet::open(this, sheet, options);
}

void AppScaffold::showSignOutDialog() {
  async::start(signOutFlow(QPointer<AppScaffold>(this), &m_container), QStringLiteral("Sign-out"));
}

QCoro::Task<void> AppScaffold::signOutFlow(QPointer<AppScaffold> self, state::ProviderContainer* container) {
  if (!self) co_return;
  // Taken now: the gate may replace the shell as soon as the session ends.
  QPointer<AppNavigator> navigator(AppNavigator::of(self));
  const QVariant confirmed = co_await showBarrierDialog(self, signOutDialogContent(), true);
  if (!confirmed.toBool()) co_return;
  // A failure ends the flow here and reaches the log through async::start.
  co_await container->read(authProvider).signOutAndClearPin();
  if (!navigator) co_return;
  async::start(navigator->replaceAll(new AuthWrapper(*container), fadeRoute()),
               QStringLiteral("Showing the sign-in page"));
}

void AppScaffold::pushProfileEdit() {
  auto* navigator = AppNavigator::of(this);
  if (!navigator) return;
  async::start(navigator->push(ScreenRegistry::build(ShellScreen::ProfileEdit, m_container), slideRoute()),
               QStringLiteral("Opening the profile editor"));
}
