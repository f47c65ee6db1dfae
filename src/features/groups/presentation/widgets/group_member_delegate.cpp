#include "features/groups/presentation/widgets/group_member_delegate.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_fonts.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/groups/presentation/widgets/group_avatar.h"
#include "features/groups/presentation/widgets/group_members_list.h"
#include "features/groups/presentation/widgets/group_members_model.h"
#include "shared/widgets/ui.h"

#include <QAbstractItemView>
#include <QCursor>
#include <QHelpEvent>
#include <QIcon>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <memory>

namespace {

// The card's insides, as the member cards were laid out: the theme's card outline (2
// pixels as drawn) and the margins inside it.
constexpr int kBorder = 2;
constexpr int kLeft = kBorder + 14;
constexpr int kRight = kBorder + 10;
constexpr int kTopBottom = kBorder + 10;
constexpr int kGapBeside = ui::kGapMedium;  // between the parts of the card's line
constexpr int kNameRoom = 140;              // the least of the name shown beside the role
constexpr int kRoleHeight = 42;             // a field of the theme, drawn a pixel inside
constexpr int kRoleTextLeft = 15;           // its padding and border
constexpr int kRoleArrowRoom = 64;          // the arrow's place, the padding and border around it
constexpr int kRemove = 44;                 // the 22-pixel icon and the round button around it
constexpr int kBadgeAcross = 10;
constexpr int kBadgeUpDown = 3;

QFont nameFont(const QFont& base) { return AppFonts::sized(base, 16, QFont::Bold); }
// The caption and the field keep the text font's own weight, as the theme's sheet sets
// only their size.
QFont subtitleFont(QFont base) {
  base.setPixelSize(12);
  return base;
}
QFont roleFont(QFont base) {
  base.setPixelSize(14);
  return base;
}
QFont badgeFont(const QFont& base) { return AppFonts::sized(base, 11, QFont::Bold); }

// Wide enough for every role's label whole, as the drop-down sized itself to its items.
int roleWidth(const QFont& base) {
  const QFontMetrics metrics(roleFont(base));
  int widest = 0;
  for (const QString& code : GroupMembersList::assignableRoles())
    widest = std::max(widest, metrics.horizontalAdvance(GroupRole::label(code)));
  return kRoleTextLeft + widest + kRoleArrowRoom;
}

constexpr int kArrow = 14;  // the drop-down's arrow, across and down

// The drop-down's arrow is the theme's own picture, the one its sheet gives the
// drop-downs, read through Qt's image plugins at the size it is drawn, in both themes.
// Made an icon in the first paint of the cards it cost some milliseconds (the first icon
// made from a file lists Qt's icon engines and loads one); it is read on a worker when
// the first cards that have it are shown, and one asked for before the worker is done is
// read where it is asked. Drawn as the image, it gives the icon's pixels.
struct Arrows {
  qreal ratio = 0;
  QImage light;
  QImage dark;
};

QImage readArrow(bool dark, qreal ratio) {
  QImageReader reader(dark ? QStringLiteral(":/theme/chevron-down-dark.svg")
                           : QStringLiteral(":/theme/chevron-down-light.svg"));
  reader.setScaledSize((QSizeF(kArrow, kArrow) * ratio).toSize());
  QImage image = reader.read();
  image.setDevicePixelRatio(ratio);
  return image;
}

Arrows readArrows(qreal ratio) { return {ratio, readArrow(false, ratio), readArrow(true, ratio)}; }

std::shared_ptr<Arrows>& arrows() {
  static std::shared_ptr<Arrows> held;
  return held;
}

QCoro::Task<void> readArrowsOnWorker(qreal ratio) {
  auto reading = async::compute([ratio] { return readArrows(ratio); });
  Arrows read = co_await std::move(reading);
  if (!arrows()) arrows() = std::make_shared<Arrows>(std::move(read));
}

const QImage& arrowFor(bool dark, qreal ratio) {
  std::shared_ptr<Arrows>& held = arrows();
  if (!held || held->ratio != ratio) held = std::make_shared<Arrows>(readArrows(ratio));
  return dark ? held->dark : held->light;
}

// The part of the viewport under the pointer, for the parts that shade when hovered.
QPoint pointerIn(const QStyleOptionViewItem& option) {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  if (!view || !(option.state & QStyle::State_MouseOver)) return {-1, -1};
  return view->viewport()->mapFromGlobal(QCursor::pos());
}

}  // namespace

GroupMemberDelegate::GroupMemberDelegate(QObject* parent) : CardRowDelegate(kTopBottom * 2 + kAvatar, parent) {}

void GroupMemberDelegate::prepareArrows(qreal ratio) {
  static bool started = false;
  if (started || arrows()) return;
  started = true;
  async::start(readArrowsOnWorker(ratio), QStringLiteral("The member cards' arrows"));
}

int GroupMemberDelegate::roleWidthFor(const QFont& base) const {
  if (m_roleWidth < 0 || base != m_roleWidthFont) {
    m_roleWidthFont = base;
    m_roleWidth = roleWidth(base);
  }
  return m_roleWidth;
}

bool GroupMemberDelegate::roleBelow(int width) const {
  const int beside =
      kLeft + kAvatar + kGapBeside + kNameRoom + kGapBeside + roleWidthFor(QFont()) + kGapBeside + kRemove + kRight;
  return width < beside;
}

int GroupMemberDelegate::rowHeight(const QModelIndex& index, int width) const {
  int card = kTopBottom * 2 + kAvatar;
  if (index.data(GroupMembersModel::EditableRole).toBool() && roleBelow(width)) card += ui::kGap + kRoleHeight;
  // The gap between cards lies under each but the last.
  const bool last = index.row() == index.model()->rowCount() - 1;
  return card + (last ? 0 : ui::kGap);
}

QSize GroupMemberDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const int width = option.rect.width() > 0 ? option.rect.width() : 320;
  return {width, rowHeight(index, width)};
}

GroupMemberDelegate::Layout GroupMemberDelegate::layoutOf(const QModelIndex& index, const QRect& itemRect) const {
  Layout l;
  const bool last = index.row() == index.model()->rowCount() - 1;
  l.card = itemRect.adjusted(0, 0, 0, last ? 0 : -ui::kGap);
  const QRect inside = l.card.adjusted(kLeft, kTopBottom, -kRight, -kTopBottom);
  const int lineTop = inside.top();
  const int lineMiddle = lineTop + kAvatar / 2;
  l.avatar = QRect(inside.left(), lineTop, kAvatar, kAvatar);
  int right = inside.right() + 1;  // where the parts at the right end
  const QFont base;
  if (index.data(GroupMembersModel::EditableRole).toBool()) {
    l.remove = QRect(right - kRemove, lineMiddle - kRemove / 2, kRemove, kRemove);
    right = l.remove.left() - kGapBeside;
    const int width = roleWidthFor(base);
    if (roleBelow(l.card.width())) {
      l.role = QRect(l.avatar.right() + 1 + kGapBeside, lineTop + kAvatar + ui::kGap, width, kRoleHeight);
    } else {
      l.role = QRect(right - width, lineMiddle - kRoleHeight / 2, width, kRoleHeight);
      right = l.role.left() - kGapBeside;
    }
    l.roleText = l.role.adjusted(kRoleTextLeft, 2, -kRoleArrowRoom, -2);
  } else {
    const QFontMetrics metrics(badgeFont(base));
    const QSize badge(
        metrics.horizontalAdvance(index.data(GroupMembersModel::BadgeRole).toString()) + 2 * kBadgeAcross + 1,
        metrics.height() + 2 * kBadgeUpDown);
    l.badge = QRect(QPoint(right - badge.width(), lineMiddle - (badge.height() - 1) / 2), badge);
    right = l.badge.left() - kGapBeside;
  }
  const int textLeft = l.avatar.right() + 1 + kGapBeside;
  const int textWidth = std::max(0, right - textLeft);
  const int nameHeight = QFontMetrics(nameFont(base)).height();
  const bool hasSubtitle = !index.data(GroupMembersModel::SubtitleRole).toString().isEmpty();
  const int subtitleHeight = hasSubtitle ? QFontMetrics(subtitleFont(base)).height() : 0;
  const int block = nameHeight + (hasSubtitle ? ui::kGapTiny + subtitleHeight : 0);
  const int textTop = lineMiddle - block / 2;
  // Over a subtitle the name sits two pixels higher, as the card's column laid them out.
  l.name = QRect(textLeft, textTop - (hasSubtitle ? 2 : 0), textWidth, nameHeight);
  if (hasSubtitle) l.subtitle = QRect(textLeft, textTop + nameHeight + ui::kGapTiny, textWidth, subtitleHeight);
  return l;
}

void GroupMemberDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const AppTheme& theme = AppTheme::current();
  const ThemeColors& colors = theme.colors();
  const Layout l = layoutOf(index, option.rect);
  const bool owner = index.data(GroupMembersModel::OwnerRole).toBool();
  const QColor tint = owner ? AppColors::brandBlue : AppColors::green;
  const QPoint pointer = pointerIn(option);
  const int focused = RowActions::focusedAction(option, index);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  applyEntrance(painter, index, l.card);
  painter->setPen(
      QPen((option.state & QStyle::State_HasFocus) && focused < 0 ? colors.primary : colors.outline, kBorder));
  painter->setBrush(colors.surface);
  painter->drawRoundedRect(QRectF(l.card).adjusted(1, 1, -1, -1), 15, 15);

  // The picture, or the initials on the tinted disc.
  const QRectF disc(l.avatar);
  painter->setPen(Qt::NoPen);
  painter->setBrush(AppColors::withAlpha(tint, 0.15));
  painter->drawEllipse(disc);
  const auto shows = static_cast<GroupAvatar::Shows>(index.data(GroupMembersModel::AvatarRole).toInt());
  if (shows == GroupAvatar::Shows::Picture) {
    const QImage picture = index.data(GroupMembersModel::PictureRole).value<QImage>();
    painter->save();
    QPainterPath circle;
    circle.addEllipse(disc);
    painter->setClipPath(circle);
    // Cover the disc: scale the shorter side to the diameter and centre the rest.
    const QSizeF size = QSizeF(picture.size()).scaled(disc.size(), Qt::KeepAspectRatioByExpanding);
    painter->drawImage(QRectF(disc.center() - QPointF(size.width() / 2, size.height() / 2), size), picture);
    painter->restore();
  } else if (shows == GroupAvatar::Shows::Fallback) {
    painter->setFont(AppFonts::sized(option.font, std::max(10, kAvatar * 2 / 5), QFont::Bold));
    painter->setPen(tint);
    painter->drawText(disc, Qt::AlignCenter, index.data(GroupMembersModel::InitialsRole).toString());
  }

  // The name over the e-mail or phone.
  const QFont name = nameFont(option.font);
  painter->setFont(name);
  painter->setPen(colors.text);
  painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(name).elidedText(index.data(GroupMembersModel::NameRole).toString(), Qt::ElideRight,
                                                  l.name.width()));
  if (!l.subtitle.isEmpty()) {
    const QFont subtitle = subtitleFont(option.font);
    painter->setFont(subtitle);
    painter->setPen(colors.mutedText);
    painter->drawText(l.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(subtitle).elidedText(index.data(GroupMembersModel::SubtitleRole).toString(),
                                                        Qt::ElideRight, l.subtitle.width()));
  }

  if (!l.badge.isEmpty()) {
    const QRectF box = QRectF(l.badge).adjusted(0.5, 0.5, -0.5, -0.5);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::withAlpha(tint, 0.15));
    painter->drawRoundedRect(box, box.height() / 2, box.height() / 2);
    painter->setFont(badgeFont(option.font));
    painter->setPen(tint);
    painter->drawText(l.badge.adjusted(kBadgeAcross, kBadgeUpDown, -kBadgeAcross, -kBadgeUpDown), Qt::AlignCenter,
                      index.data(GroupMembersModel::BadgeRole).toString());
  }

  if (!l.role.isEmpty()) {
    // The drop-down, as the theme draws a field: filled, outlined in the accent while it
    // has the keyboard's focus, the value and the arrow inside.
    const bool roleFocused = focused == 0;
    painter->setPen(roleFocused ? QPen(colors.primary, 2) : Qt::NoPen);
    painter->setBrush(l.role.contains(pointer) && !roleFocused ? colors.fieldHover : colors.field);
    painter->drawRoundedRect(QRectF(l.role).adjusted(0, 1, 0, -1), 12, 12);
    const QFont role = roleFont(option.font);
    painter->setFont(role);
    painter->setPen(colors.text);
    const QString label = GroupRole::label(index.data(GroupMembersModel::RoleCodeRole).toString());
    painter->drawText(l.roleText, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(role).elidedText(label, Qt::ElideRight, l.roleText.width()));
    const QRect arrow(l.role.right() - 21, l.role.center().y() - 7, kArrow, kArrow);
    painter->drawImage(arrow, arrowFor(theme.isDark(), painter->device()->devicePixelRatioF()));

    if (l.remove.contains(pointer)) {
      painter->setPen(Qt::NoPen);
      painter->setBrush(colors.fieldHover);
      painter->drawEllipse(l.remove);
    }
    static const QIcon remove = AppIcons::material(QStringLiteral("remove_circle_outline")).icon(AppColors::red);
    remove.paint(painter, QRect(l.remove.center() - QPoint(10, 10), QSize(22, 22)));
    if (focused == 1) RowActions::paintFocus(painter, l.remove, l.remove.width() / 2.0);
  }
  painter->restore();
}

QList<RowAction> GroupMemberDelegate::rowActions(const QModelIndex& index, const QRect& itemRect) const {
  if (!index.data(GroupMembersModel::EditableRole).toBool()) return {};
  const Layout l = layoutOf(index, itemRect);
  return {{QStringLiteral("Role"), l.role}, {QStringLiteral("Remove member"), l.remove}};
}

void GroupMemberDelegate::pressRowAction(const QModelIndex& index, int action) {
  if (!index.data(GroupMembersModel::EditableRole).toBool()) return;
  if (action == 1) {
    Q_EMIT removeRequested(index);
    return;
  }
  const auto* view = qobject_cast<QAbstractItemView*>(parent());
  if (view) Q_EMIT roleListRequested(index, layoutOf(index, view->visualRect(index)).role);
}

bool GroupMemberDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
  if (event->type() != QEvent::MouseButtonRelease) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !index.data(GroupMembersModel::EditableRole).toBool()) return false;
  const QPoint at = mouse->position().toPoint();
  const Layout l = layoutOf(index, option.rect);
  if (l.remove.contains(at)) {
    Q_EMIT removeRequested(index);
    return true;
  }
  if (l.role.contains(at)) {
    Q_EMIT roleListRequested(index, l.role);
    return true;
  }
  return false;
}

bool GroupMemberDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) {
  if (event->type() == QEvent::ToolTip && index.data(GroupMembersModel::EditableRole).toBool() &&
      layoutOf(index, option.rect).remove.contains(event->pos())) {
    QToolTip::showText(event->globalPos(), QStringLiteral("Remove member"), view);
    return true;
  }
  return QStyledItemDelegate::helpEvent(event, view, option, index);
}
