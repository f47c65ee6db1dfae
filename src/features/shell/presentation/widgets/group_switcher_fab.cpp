#include "features/shell/presentation/widgets/group_switcher_fab.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/network_image_loader.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/motion.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/ui.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QString kLoadingTip = QStringLiteral("Loading business groups");
const QString kRetryTip = QStringLiteral("Group unavailable — click to retry");
const QString kSheetTitle = QStringLiteral("Switch Business Group");
const QString kSheetSubtitle = QStringLiteral("Tap a group to switch — your menu updates instantly");
const QString kMember = QStringLiteral("Member");
const QString kOwner = QStringLiteral("Owner (Admin)");
const QString kUnknown = QStringLiteral("Unknown");

constexpr char32_t kRefreshIcon = LineIcon::Refresh2;
constexpr char32_t kShopIcon = LineIcon::Shop;
constexpr char32_t kChevronRight = LineIcon::ArrowRight2;

constexpr int kPillHeight = 42;
constexpr int kShadowMargin = 6;  // room around the pill for its shadow and its pulse
constexpr int kPillAvatar = 30;
constexpr int kRowAvatar = 46;
constexpr int kSheetMaxWidth = 500;
constexpr double kSheetMaxHeight = 0.8;

const ThemeColors& colors() { return AppTheme::current().colors(); }

using AppColors::mix;
using AppColors::withAlpha;

bool isAdminOf(const BusinessGroup& group, const std::optional<QString>& userId) {
  return userId && group.isAdmin(*userId);
}

QColor roleColor(const BusinessGroup& group, const std::optional<QString>& userId) {
  return isAdminOf(group, userId) ? colors().primary : colors().secondary;
}

QFont sizedFont(int pixelSize, QFont::Weight weight) {
  QFont f;
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  return f;
}

std::optional<QString> pictureAddress(const BusinessGroup& group) {
  if (!group.image || group.image->trimmed().isEmpty()) return std::nullopt;
  return group.image->trimmed();
}

// Hands the picture at `address` to `apply` once it has loaded, while `target` lives.
// A refused address or a failed load leaves the letter in place.
QCoro::Task<void> loadPicture(QPointer<QWidget> target, QString address, std::function<void(const QImage&)> apply) {
  const QImage picture = co_await NetworkImageLoader::instance().load(address);
  if (!target || picture.isNull()) co_return;
  apply(picture);
}

// The round group picture: its photo covering the circle when there is one, else the
// letter on the primary colour (the theme has no separate container colour), with an
// optional check badge for the active group.
void paintGroupAvatar(QPainter& p, const QRectF& circle, const BusinessGroup& group, bool checked,
                      const QImage& photo = {}) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setPen(Qt::NoPen);
  p.setBrush(colors().primary);
  p.drawEllipse(circle);
  if (!photo.isNull()) {
    p.save();
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    const QSizeF cover = QSizeF(photo.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    p.drawImage(QRectF(circle.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), photo);
    p.restore();
  } else {
    p.setPen(colors().onPrimary);
    p.setFont(sizedFont(std::max(1, qRound(circle.height() * 0.42)), QFont::Bold));
    p.drawText(circle, Qt::AlignCenter, GroupSwitcherFab::avatarLetterFor(group));
  }
  if (checked) {
    const QRectF badge(circle.right() - 14 + 1, circle.bottom() - 14 + 1, 14, 14);
    p.setPen(QPen(colors().surface, 2));
    p.setBrush(colors().primary);
    p.drawEllipse(badge);
    QPainterPath tick;
    const QPointF c = badge.center();
    tick.moveTo(c + QPointF(-3.2, 0.2));
    tick.lineTo(c + QPointF(-0.9, 2.4));
    tick.lineTo(c + QPointF(3.3, -2.2));
    p.setPen(QPen(colors().onPrimary, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
  }
  p.restore();
}

class GroupAvatar : public QWidget {
 public:
  GroupAvatar(BusinessGroup group, int diameter, bool checked, QWidget* parent)
      : QWidget(parent), m_group(std::move(group)), m_diameter(diameter), m_checked(checked) {
    setObjectName(QStringLiteral("groupAvatar"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProperty("letter", GroupSwitcherFab::avatarLetterFor(m_group));
    setProperty("checked", checked);
    setProperty("hasPhoto", false);
    if (const auto address = pictureAddress(m_group)) {
      if (const auto cached = NetworkImageLoader::instance().cached(*address)) {
        m_photo = *cached;
        setProperty("hasPhoto", true);
      } else {
        auto show = [this](const QImage& picture) {
          m_photo = picture;
          setProperty("hasPhoto", true);
          update();
        };
        async::start(loadPicture(QPointer<QWidget>(this), *address, show), QStringLiteral("Loading the group picture"));
      }
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintGroupAvatar(p, QRectF(0, 0, m_diameter, m_diameter), m_group, m_checked, m_photo);
  }

 private:
  BusinessGroup m_group;
  int m_diameter;
  bool m_checked;
  QImage m_photo;
};

// One group in the switch dialog; the active one is tinted, checked and inert.
class GroupRow : public PaintedButton {
 public:
  GroupRow(const BusinessGroup& group, bool active, const std::optional<QString>& userId,
           std::function<void()> onChosen, QWidget* parent)
      : PaintedButton(parent), m_active(active), m_onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("groupRow"));
    setProperty("groupId", group.id);
    setProperty("active", active);
    setAccessibleName(group.name);
    if (active) unsetCursor();
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (!m_active && m_onChosen) m_onChosen();
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(14);
    row->addWidget(new GroupAvatar(group, kRowAvatar, active, this));

    auto* text = new QVBoxLayout;
    text->setSpacing(3);
    auto* name = ui::label(group.name, ui::Text::Body, active ? ui::Tone::Primary : ui::Tone::Normal, this);
    name->setObjectName(QStringLiteral("groupRowName"));
    name->setFont(sizedFont(15, active ? QFont::Bold : QFont::Medium));
    text->addWidget(name);

    auto* roleLine = new QHBoxLayout;
    roleLine->setSpacing(6);
    auto* dot = new QLabel(this);
    dot->setFixedSize(6, 6);
    dot->setPixmap(dotPixmap(roleColor(group, userId)));
    roleLine->addWidget(dot, 0, Qt::AlignVCenter);
    auto* role = ui::label(GroupSwitcherFab::roleLabelFor(group, userId), ui::Text::Body,
                           isAdminOf(group, userId) ? ui::Tone::Primary : ui::Tone::Success, this);
    role->setObjectName(QStringLiteral("groupRowRole"));
    role->setFont(sizedFont(12, QFont::DemiBold));
    roleLine->addWidget(role, 1);
    text->addLayout(roleLine);
    row->addLayout(text, 1);

    if (!active) {
      auto* chevron = new QLabel(this);
      chevron->setObjectName(QStringLiteral("groupRowChevron"));
      chevron->setPixmap(AppIcons::line(kChevronRight).pixmap(18, colors().mutedText, devicePixelRatioF()));
      row->addWidget(chevron);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor fill;
    if (m_active) {
      fill = withAlpha(colors().primary, 0.06);
    } else if (underMouse()) {
      fill = colors().fieldHover;
    } else {
      return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
  }

 private:
  static QPixmap dotPixmap(const QColor& color) {
    QPixmap pm(6, 6);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0, 0, 6, 6));
    return pm;
  }

  bool m_active;
  std::function<void()> m_onChosen;
};

// The content of the switch dialog: a card with a handle, a header and the group list.
class GroupSwitcherSheet : public QWidget {
 public:
  using OnChosen = std::function<void(const BusinessGroup&)>;

  GroupSwitcherSheet(QList<BusinessGroup> groups, std::shared_ptr<const BusinessGroup> active,
                     std::optional<QString> userId, OnChosen onChosen)
      : m_groups(std::move(groups)), m_active(std::move(active)), m_userId(std::move(userId)),
        m_onChosen(std::move(onChosen)) {
    setObjectName(QStringLiteral("groupSwitcherSheet"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 14);
    column->setSpacing(0);

    auto* handle = new QFrame(this);
    handle->setObjectName(QStringLiteral("sheetHandle"));
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(14);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(22, 0, 22, 0);
    header->setSpacing(14);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("sheetIcon"));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(AppIcons::line(kShopIcon).pixmap(22, colors().primary, devicePixelRatioF()));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(ui::kGapTiny);
    auto* title = new QLabel(kSheetTitle, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setProperty("role", QStringLiteral("subtitle"));
    titles->addWidget(title);
    auto* subtitle = new QLabel(kSheetSubtitle, this);
    subtitle->setObjectName(QStringLiteral("sheetSubtitle"));
    subtitle->setProperty("role", QStringLiteral("caption"));
    subtitle->setWordWrap(true);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(14);

    auto* divider = new QFrame(this);
    divider->setProperty("divider", true);
    column->addWidget(divider);
    column->addSpacing(ui::kGap);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("groupList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(m_scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(ui::kGapSmall);
    for (const BusinessGroup& g : m_groups) {
      const bool isActive = m_active && m_active->id == g.id;
      rows->addWidget(new GroupRow(g, isActive, m_userId, [this, g] { choose(g); }, list));
    }
    rows->addStretch(1);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);

    handle->setAutoFillBackground(false);
    handle->installEventFilter(this);
    icon->installEventFilter(this);
  }

  [[nodiscard]] QSize sizeHint() const override {
    // As tall as the whole list needs; the dialog's placement caps it and the list scrolls.
    auto* column = static_cast<QVBoxLayout*>(layout());
    const QMargins margins = column->contentsMargins();
    int height = margins.top() + margins.bottom();
    for (int i = 0; i < column->count(); ++i) {
      QLayoutItem* item = column->itemAt(i);
      height += item->widget() == m_scroll ? m_scroll->widget()->sizeHint().height() : item->sizeHint().height();
    }
    return {kSheetMaxWidth, height};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors().outline, 1));
    p.setBrush(colors().surface);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* w = static_cast<QWidget*>(watched);
      QPainter p(w);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(Qt::NoPen);
      if (w->objectName() == QLatin1String("sheetHandle")) {
        p.setBrush(colors().strongOutline);
        p.drawRoundedRect(QRectF(w->rect()), 2, 2);
      } else {
        p.setBrush(colors().primaryTint);
        p.drawRoundedRect(QRectF(w->rect()), 12, 12);
        p.end();
        return false;  // the label draws its icon on top
      }
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  void choose(const BusinessGroup& group) {
    if (m_onChosen) m_onChosen(group);
    BarrierDialog::close(this);
  }

  QList<BusinessGroup> m_groups;
  std::shared_ptr<const BusinessGroup> m_active;
  std::optional<QString> m_userId;
  OnChosen m_onChosen;
  QScrollArea* m_scroll = nullptr;
};

}  // namespace

namespace shell_detail {

// The face of the switcher while a group is active, painted so that it can scale.
class GroupPill : public PaintedButton {
 public:
  GroupPill(int maxWidth, QWidget* parent) : PaintedButton(parent), m_maxWidth(maxWidth) {
    setObjectName(QStringLiteral("groupPill"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
      if (onClicked) onClicked();
    });
  }

  std::function<void()> onClicked;

  void setGroup(const BusinessGroup& group, const QString& role, bool admin) {
    setAccessibleName(group.name);
    m_group = group;
    m_role = role;
    m_admin = admin;
    // A tooltip takes anything that looks like markup as rich text; a name from the
    // service is always shown as the text it is.
    setToolTip(QStringLiteral("<p>%1</p>").arg(group.name.toHtmlEscaped()));
    const auto address = pictureAddress(group);
    if (address != m_photoAddress) {
      m_photoAddress = address;
      m_photo = QImage();
      if (address) {
        if (const auto cached = NetworkImageLoader::instance().cached(*address)) {
          m_photo = *cached;
        } else {
          auto show = [this, wanted = *address](const QImage& picture) {
            // Only the picture of the group shown now.
            if (m_photoAddress != wanted) return;
            m_photo = picture;
            update();
          };
          async::start(loadPicture(QPointer<QWidget>(this), *address, show),
                       QStringLiteral("Loading the group picture"));
        }
      }
    }
    updateGeometry();
    update();
  }
  void setScale(qreal s) {
    m_scale = s;
    update();
  }
  [[nodiscard]] const BusinessGroup& group() const { return m_group; }
  [[nodiscard]] const QString& role() const { return m_role; }
  [[nodiscard]] bool hasPhoto() const { return !m_photo.isNull(); }

  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics name(nameFont());
    const QFontMetrics role(roleFont());
    const int text = std::max(name.horizontalAdvance(m_group.name), 12 + role.horizontalAdvance(m_role));
    const int inner = 6 + kPillAvatar + 10 + text + 16;
    const int width = std::min(inner, m_maxWidth);
    return {width + 2 * kShadowMargin, GroupSwitcherFab::pillHeight()};
  }

 protected:
  // The face is drawn once per look, size and device pixel ratio, then copied (scaled
  // with the pulse): its antialiased outlines, and its text at each new scale of the
  // pulse (glyphs rendered afresh for every size), were most of what the shell spent on
  // painting while its lists first loaded.
  void paintEvent(QPaintEvent*) override {
    if (size().isEmpty()) return;
    const qreal ratio = devicePixelRatioF();
    const QColor fill = underMouse() ? mix(colors().surface, colors().primary, 0.05) : colors().surface;
    const QString look = QStringLiteral("%1x%2:%3:%4:%5:%6:%7:%8:%9:%10:%11")
                             .arg(width())
                             .arg(height())
                             .arg(ratio)
                             .arg(fill.rgba())
                             .arg(colors().primary.rgba())
                             .arg(colors().secondary.rgba())
                             .arg(colors().text.rgba())
                             .arg(colors().onPrimary.rgba())
                             .arg(int(AppTheme::current().isDark()))
                             .arg(int(m_admin))
                             .arg(m_photo.cacheKey()) +
                         u':' + m_role + u':' + m_group.name;
    if (look != m_faceLook) {
      m_face = QPixmap((QSizeF(size()) * ratio).toSize());
      m_face.setDevicePixelRatio(ratio);
      m_face.fill(Qt::transparent);
      QPainter face(&m_face);
      paintFace(face, fill);
      m_faceLook = look;
    }
    QPainter p(this);
    const QPointF centre = QRectF(rect()).center();
    if (m_scale != 1.0) {
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.translate(centre);
      p.scale(m_scale, m_scale);
      p.translate(-centre);
    }
    p.drawPixmap(QPointF(0, 0), m_face);
  }

 private:
  void paintFace(QPainter& p, const QColor& fill) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    const qreal radius = pill.height() / 2;
    // A soft shadow: a few widening, fading outlines below the pill.
    p.setPen(Qt::NoPen);
    for (int i = 4; i >= 1; --i) {
      p.setBrush(AppColors::pillShadowStep(AppTheme::current().isDark()));
      p.drawRoundedRect(pill.adjusted(-i * 0.8, -i * 0.4 + 1.5, i * 0.8, i * 0.8 + 1.5), radius + i, radius + i);
    }
    p.setBrush(fill);
    p.setPen(QPen(withAlpha(colors().primary, 0.35), 1.5));
    p.drawRoundedRect(pill.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);

    const QRectF avatar(pill.left() + 6, pill.center().y() - kPillAvatar / 2.0, kPillAvatar, kPillAvatar);
    paintGroupAvatar(p, avatar, m_group, false, m_photo);

    const qreal textLeft = avatar.right() + 10;
    const qreal textWidth = pill.right() - 16 - textLeft;
    p.setPen(colors().text);
    p.setFont(nameFont());
    const QFontMetricsF nameMetrics(nameFont());
    const QRectF nameBox(textLeft, pill.top() + 5, textWidth, nameMetrics.height());
    p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m_group.name, Qt::ElideRight, textWidth));

    const QColor tone = m_admin ? colors().primary : colors().secondary;
    const QFontMetricsF roleMetrics(roleFont());
    const QRectF roleBox(textLeft + 10, nameBox.bottom() + 1, textWidth - 10, roleMetrics.height());
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    p.drawEllipse(QPointF(textLeft + 3, roleBox.center().y()), 3, 3);
    p.setPen(tone);
    p.setFont(roleFont());
    p.drawText(roleBox, Qt::AlignLeft | Qt::AlignVCenter,
               roleMetrics.elidedText(m_role, Qt::ElideRight, roleBox.width()));
  }

  static QFont nameFont() { return sizedFont(13, QFont::Bold); }
  static QFont roleFont() { return sizedFont(11, QFont::DemiBold); }

  int m_maxWidth;
  BusinessGroup m_group;
  QString m_role;
  bool m_admin = false;
  qreal m_scale = 1.0;
  std::optional<QString> m_photoAddress;
  QImage m_photo;
  QPixmap m_face;
  QString m_faceLook;  // what m_face was drawn for
};

}  // namespace shell_detail

// ---- GroupSwitcherFab -------------------------------------------------------------------

GroupSwitcherFab::GroupSwitcherFab(state::ProviderContainer& container, Placement placement, QWidget* parent)
    : QWidget(parent),
      m_container(container),
      m_placement(placement),
      m_spinner(new BusyIndicator(22, {}, 2.5, this)),
      m_retry(new QToolButton(this)),
      m_pill(new shell_detail::GroupPill(placement == Placement::Floating ? 200 : 180, this)) {
  setObjectName(placement == Placement::Floating ? QStringLiteral("floatingGroupSwitcher")
                                                 : QStringLiteral("tabBarGroupSwitcher"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  m_spinner->setObjectName(QStringLiteral("groupLoadingSpinner"));
  m_spinner->setToolTip(kLoadingTip);
  layout->addWidget(m_spinner, 0, Qt::AlignCenter);

  m_retry->setObjectName(QStringLiteral("groupRetryButton"));
  m_retry->setProperty("variant", QStringLiteral("icon"));
  m_retry->setIcon(AppIcons::line(kRefreshIcon).icon());
  m_retry->setIconSize(QSize(20, 20));
  m_retry->setToolTip(kRetryTip);
  m_retry->setCursor(Qt::PointingHandCursor);
  connect(m_retry, &QToolButton::clicked, this, &GroupSwitcherFab::retry);
  layout->addWidget(m_retry, 0, Qt::AlignCenter);

  m_pill->onClicked = [this] { openSheet(); };
  layout->addWidget(m_pill, 0, Qt::AlignCenter);

  m_groupSubscription = m_container.listen(groupProvider, [this](GroupNotifier&) { render(); });
  m_businessGroupsSubscription =
      m_container.listen(businessGroupsProvider, [this](const QList<BusinessGroup>&) { render(); }, false);
}

GroupSwitcherFab::~GroupSwitcherFab() = default;

int GroupSwitcherFab::pillHeight() { return kPillHeight + 2 * kShadowMargin; }

QString GroupSwitcherFab::groupName() const { return m_face == Face::Pill ? m_pill->group().name : QString(); }
QString GroupSwitcherFab::roleLabel() const { return m_face == Face::Pill ? m_pill->role() : QString(); }
bool GroupSwitcherFab::showsGroupPicture() const { return m_face == Face::Pill && m_pill->hasPhoto(); }

QString GroupSwitcherFab::roleLabelFor(const BusinessGroup& group, const std::optional<QString>& userId) {
  QString label;
  if (userId) label = group.getUserRoleLabel(*userId);
  if (label.isEmpty() || label == kUnknown) return isAdminOf(group, userId) ? kOwner : kMember;
  return label;
}

QString GroupSwitcherFab::avatarLetterFor(const BusinessGroup& group) {
  if (group.name.isEmpty()) return QStringLiteral("G");
  // A whole code point, so a name that starts with an emoji or a surrogate pair keeps it.
  const QString first = group.name.left(group.name.at(0).isHighSurrogate() && group.name.size() > 1 ? 2 : 1);
  return first.toUpper();
}

QList<BusinessGroup> GroupSwitcherFab::offeredGroups(const QList<BusinessGroup>& businessGroups,
                                                     const std::shared_ptr<const BusinessGroup>& active) {
  QList<BusinessGroup> offered = businessGroups;
  if (active) {
    const bool listed = std::any_of(offered.cbegin(), offered.cend(),
                                    [&](const BusinessGroup& g) { return g.id == active->id; });
    if (!listed) offered.prepend(*active);
  }
  return offered;
}

std::optional<QString> GroupSwitcherFab::userId() const {
  ApiService* api = m_container.read(apiServiceProvider);
  if (!api || !api->user()) return std::nullopt;
  return api->user()->id;
}

void GroupSwitcherFab::render() {
  const GroupState& s = m_container.read(groupProvider).state();
  if (s.activeGroup) {
    m_face = Face::Pill;
    const auto user = userId();
    m_pill->setGroup(*s.activeGroup, roleLabelFor(*s.activeGroup, user), isAdminOf(*s.activeGroup, user));
    setToolTip(QString());
  } else if (s.isLoading) {
    m_face = Face::Loading;
    setToolTip(kLoadingTip);
  } else {
    m_face = Face::Retry;
    setToolTip(kRetryTip);
  }
  m_spinner->setVisible(m_face == Face::Loading);
  m_retry->setVisible(m_face == Face::Retry);
  m_pill->setVisible(m_face == Face::Pill);
  updateGeometry();
  adjustSize();
}

void GroupSwitcherFab::retry() {
  async::start(m_container.read(groupProvider).refresh(), QStringLiteral("Group reload"));
}

void GroupSwitcherFab::openSheet() {
  const GroupState& s = m_container.read(groupProvider).state();
  if (!s.activeGroup) return;
  showGroupSheet(offeredGroups(m_container.read(businessGroupsProvider), s.activeGroup), s.activeGroup, userId());
}

void GroupSwitcherFab::showGroupSheet(const QList<BusinessGroup>& groups,
                                      const std::shared_ptr<const BusinessGroup>& active,
                                      const std::optional<QString>& userId) {
  state::ProviderContainer* container = &m_container;
  auto* sheet = new GroupSwitcherSheet(groups, active, userId, [container](const BusinessGroup& chosen) {
    container->read(groupProvider).selectGroup(chosen);
  });
  BarrierDialog::open(this, sheet, /*barrierDismissible=*/true, [](const QRect& area, QWidget* content) {
    const int width = std::min(kSheetMaxWidth, area.width() - 32);
    const int height = std::min(content->sizeHint().height(), static_cast<int>(area.height() * kSheetMaxHeight));
    return QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height);
  });
}

void GroupSwitcherFab::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (m_pulseScheduled) return;
  m_pulseScheduled = true;
  if (!Motion::enabled()) return;
  QTimer::singleShot(m_pulseTiming.delay, this, &GroupSwitcherFab::startPulse);
}

void GroupSwitcherFab::startPulse() {
  if (!Motion::enabled()) return;
  auto* pulse = new QVariantAnimation(this);
  m_pulse = pulse;
  // One loop is out and back; each way follows the ease-in-out curve on its own.
  pulse->setStartValue(0.0);
  pulse->setEndValue(1.0);
  pulse->setDuration(static_cast<int>(2 * m_pulseTiming.leg.count()));
  pulse->setLoopCount(3);
  const QEasingCurve leg = Motion::easeInOut();
  connect(pulse, &QVariantAnimation::valueChanged, this, [this, leg](const QVariant& v) {
    const qreal t = v.toReal();
    const qreal way = t < 0.5 ? t * 2 : (1.0 - t) * 2;
    m_scale = 1.0 + 0.04 * leg.valueForProgress(way);
    m_pill->setScale(m_scale);
  });
  connect(pulse, &QVariantAnimation::currentLoopChanged, this, [this] { ++m_pulsesDone; });
  connect(pulse, &QVariantAnimation::finished, this, [this] {
    m_pulsesDone = 3;
    m_scale = 1.0;
    m_pill->setScale(m_scale);
  });
  Motion::run(pulse, QAbstractAnimation::DeleteWhenStopped);
}
