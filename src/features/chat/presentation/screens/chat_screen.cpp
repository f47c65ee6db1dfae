/*
 * Shows the user's conversations in one of two layouts, chosen by the width of the window. Four
 * build parts fill the page stack and then start listening to groupProvider; after that a change
 * of the groups, or a crossing of the width limit, ends in render(), which picks the page and
 * fills its list. The wide layout keeps its own group in m_selected with one ChatPanel and an
 * optional members panel, while the narrow one pushes a ConversationPage. Taps go through
 * openGroup, which also tells the provider.
 */
#include "features/chat/presentation/screens/chat_screen.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/friendly_error.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/user_avatar.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>

#include <array>
#include <functional>

namespace {

// The values are indexes into m_pages, so they have to match the order in which the build parts
// add their pages.
enum Page { Loading = 0, None = 1, Wide = 2, Narrow = 3 };
// Compared with >, so a window 700 wide is still narrow and one of 701 is wide.
constexpr int kWideAbove = 700;
constexpr int kColumn = 280;
constexpr int kTile = 64;

QString membersText(qsizetype n) { return QString::number(n) + QStringLiteral(" members"); }

// The conversations, one tile each; the selected one by id.
class GroupListModel : public QAbstractListModel {
 public:
  enum Role { GroupRole = Qt::UserRole + 1, SelectedRole };
  using QAbstractListModel::QAbstractListModel;
  // Groups and selection change together in one model reset, so the view never paints a new list
  // with the old highlight.
  void setGroups(QList<BusinessGroup> groups, QString selectedId) {
    beginResetModel();
    m_groups = std::move(groups);
    m_selectedId = std::move(selectedId);
    endResetModel();
  }
  [[nodiscard]] const QList<BusinessGroup>& groups() const { return m_groups; }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_groups.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= m_groups.size()) return {};
    const BusinessGroup& g = m_groups.at(index.row());
    if (role == Qt::DisplayRole) return g.name;
    if (role == SelectedRole) return g.id == m_selectedId;
    return {};
  }

 private:
  QList<BusinessGroup> m_groups;
  QString m_selectedId;
};

// A tile: the group's picture (its initial until the picture has come, or when it has
// none), the name, and the last message or the member count.
class GroupTileDelegate : public QStyledItemDelegate {
 public:
  GroupTileDelegate(const GroupListModel* model, ChatImages* images, QObject* parent)
      : QStyledItemDelegate(parent), m_model(model), m_images(images) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return QSize(option.rect.width(), kTile);
  }
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const BusinessGroup& g = m_model->groups().at(index.row());
    const ThemeColors& c = AppTheme::current().colors();
    const bool selected = index.data(GroupListModel::SelectedRole).toBool();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (selected) p->fillRect(r, AppColors::withAlpha(c.primary, 0.12));
    const QRect avatar(r.left() + 12, r.center().y() - 22, 44, 44);
    QFont f = option.font;
    // A group without an image is not looked up at all. While there is no picture yet the initial
    // is drawn, and the changed signal connected in groupList repaints the list so that this test
    // is made again.
    if (const std::optional<QImage> picture = g.image ? m_images->photo(*g.image) : std::nullopt) {
      ChatImages::paintRound(p, avatar, *picture);
    } else {
      p->setPen(Qt::NoPen);
      p->setBrush(AppColors::withAlpha(c.primary, 0.18));
      p->drawEllipse(avatar);
      f.setPixelSize(17);
      f.setBold(true);
      p->setFont(f);
      p->setPen(c.primary);
      p->drawText(avatar, Qt::AlignCenter, chattext::initial(g.name, QStringLiteral("G")));
    }
    // In a tile 280 wide starting at 0 the picture's right edge is 55, so the text begins at 67
    // and is 279 - 55 - 24 = 200 wide. The height of 64 - 20 = 44 is split into two lines of 22.
    const QRect text(avatar.right() + 12, r.top() + 10, r.right() - avatar.right() - 24, r.height() - 20);
    f.setPixelSize(14);
    // Set in both cases because f may still be bold from drawing the initial.
    f.setWeight(selected ? QFont::ExtraBold : QFont::Bold);
    p->setFont(f);
    p->setPen(c.text);
    const int half = text.height() / 2;
    p->drawText(QRect(text.left(), text.top(), text.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(g.name, Qt::ElideRight, text.width()));
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    // A last message that is set but empty still wins over the member count. Below, simplified()
    // turns line breaks into spaces, so a message of several lines fits the single line.
    const QString subtitle = g.lastMessage ? *g.lastMessage : membersText(g.groupMembers.size());
    p->setPen(g.lastMessage && selected ? c.primary : c.mutedText);
    p->drawText(QRect(text.left(), text.top() + half, text.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(subtitle.simplified(), Qt::ElideRight, text.width()));
    p->restore();
  }

 private:
  const GroupListModel* m_model;
  ChatImages* m_images;
};

// The list is the parent of its model, picture store and delegate, so they go with it. Selection
// is off in the view: the highlight comes from the model's SelectedRole, and taps arrive through
// clicked.
QListView* groupList(QWidget* parent, const QString& name) {
  auto* list = new QListView(parent);
  list->setObjectName(name);
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  auto* model = new GroupListModel(list);
  list->setModel(model);
  auto* pictures = new ChatImages(list);
  QObject::connect(pictures, &ChatImages::changed, list->viewport(), qOverload<>(&QWidget::update));
  list->setItemDelegate(new GroupTileDelegate(model, pictures, list));
  return list;
}

// Valid only for lists made by groupList. The model has no Q_OBJECT, so qobject_cast is not
// available for it.
GroupListModel* modelOf(QListView* list) { return static_cast<GroupListModel*>(list->model()); }

QFrame* divider(QWidget* parent, bool vertical) {
  auto* line = new QFrame(parent);
  line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  line->setObjectName(QStringLiteral("divider"));
  // QWIDGETSIZE_MAX means no limit in that direction, so the layout stretches the line while its
  // thickness stays at 1 pixel.
  line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
  return line;
}

// The narrow layout's conversation page: the panel with its back button. Like the wide
// layout it takes the group again when its member list changes.
class ConversationPage : public QWidget {
 public:
  ConversationPage(state::ProviderContainer& container, const BusinessGroup& group) {
    setObjectName(QStringLiteral("conversationPage"));
    // Opaque, so the "Chats" page under it never shows through.
    setAutoFillBackground(true);
    auto* root = ui::column(0, this);
    m_panel = new ChatPanel(container, group, true, false, this);
    root->addWidget(m_panel);
    QObject::connect(m_panel, &ChatPanel::backRequested, this, [this] {
      if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
    });
    // The listener uses both the panel and the container: the panel is built first, and the
    // container has to outlive the page.
    m_groups = container.listen(
        groupProvider,
        [this, &container](auto&) {
          const auto& active = container.read(groupProvider).state().activeGroup;
          // Another group may become active while this page is open; only a changed member count
          // of the page's own group is passed on.
          if (active && active->id == m_panel->group().id &&
              active->groupMembers.size() != m_panel->group().groupMembers.size())
            m_panel->setGroup(*active);
        },
        false);
  }

 private:
  ChatPanel* m_panel;
  state::ProviderSubscription m_groups;
};

}  // namespace

ChatScreen::ChatScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("chatScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  m_pages = new QStackedWidget(this);
  root->addWidget(m_pages);

  // The order matters: the state pages, the wide page and the narrow page take the indexes of
  // Page, and watchGroups comes last because the rendering it starts uses widgets of the other
  // three.
  const std::array<std::function<void()>, 4> parts{[this] { buildStatePages(); }, [this] { buildWideLayout(); },
                                                   [this] { buildNarrowLayout(); }, [this] { watchGroups(); }};
  if (build == Build::AtOnce) {
    for (const auto& part : parts) part();
    return;
  }
  // Built at once, in the shell's tap, the screen held the loop 8 ms at a shop four times
  // a real one's size (its pages, then the conversation opened when the screen first
  // showed wide), the tap 10 to 13 ms with the shell's own work. Each page is polished in
  // its own turn: a page of the stack that is not the current one is hidden, and would
  // otherwise be polished in the turn that shows it, the conversation's.
  auto* staged = new StagedBuild(this);
  // Nor is it painted until it is whole, as the other screens built over turns: each part
  // shown would have the window paint the picture over the screen again at every turn.
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each step holds its own copy of its part, since the parts array is gone by the time the
    // steps run in later turns.
    staged->then([this, part = parts[i], first = i == 0] {
      if (first && !isWindow()) setUpdatesEnabled(false);
      const int before = m_pages->count();
      part();
      // Only pages this part has added are polished; watchGroups adds none, so the loop is empty
      // for it.
      for (int page = before; page < m_pages->count(); ++page) m_pages->widget(page)->ensurePolished();
    });
  }
  connect(staged, &StagedBuild::finished, this, [this] { setUpdatesEnabled(true); });
}

void ChatScreen::buildStatePages() {
  auto* loading = new QWidget;
  auto* loadingColumn = ui::column(0, loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new BusyIndicator(36, {}, 3, loading), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  m_pages->addWidget(loading);
  auto* none = ui::label(QStringLiteral("No business groups found"), ui::Text::Body, ui::Tone::Muted);
  none->setAlignment(Qt::AlignCenter);
  none->setObjectName(QStringLiteral("noGroupsText"));
  m_pages->addWidget(none);
}

// The column, the conversation, the members.
void ChatScreen::buildWideLayout() {
  auto* wide = new QWidget;
  wide->setObjectName(QStringLiteral("chatWideLayout"));
  auto* wideRow = ui::row(0, wide);
  auto* column = new QWidget(wide);
  column->setFixedWidth(kColumn);
  auto* columnLayout = ui::column(0, column);
  auto* chats = ui::label(QStringLiteral("Chats"), ui::Text::Headline);
  chats->setContentsMargins(ui::kGapLarge, 14, ui::kGapLarge, 10);
  columnLayout->addWidget(chats);
  columnLayout->addWidget(divider(column, false));
  m_wideList = groupList(column, QStringLiteral("chatGroupList"));
  columnLayout->addWidget(m_wideList, 1);
  wideRow->addWidget(column);
  wideRow->addWidget(divider(wide, true));
  m_centre = new QStackedWidget(wide);
  auto* choose = ui::label(QStringLiteral("Select a group to start chatting"), ui::Text::Body, ui::Tone::Muted);
  choose->setAlignment(Qt::AlignCenter);
  choose->setObjectName(QStringLiteral("selectGroupText"));
  m_centre->addWidget(choose);
  // Index 1 of m_centre, after the prompt at 0. Its empty layout receives each new ChatPanel from
  // showInWide.
  m_panelHost = new QWidget(m_centre);
  (void)ui::column(0, m_panelHost);
  m_centre->addWidget(m_panelHost);
  wideRow->addWidget(m_centre, 1);
  m_info = new QWidget(wide);
  m_info->setObjectName(QStringLiteral("groupInfoPanel"));
  m_info->setFixedWidth(kColumn);
  (void)ui::column(0, m_info);
  m_infoDivider = divider(wide, true);
  wideRow->addWidget(m_infoDivider);
  wideRow->addWidget(m_info);
  m_info->hide();
  m_infoDivider->hide();
  m_pages->addWidget(wide);
}

// The "Chats" page.
void ChatScreen::buildNarrowLayout() {
  auto* narrow = new QWidget;
  narrow->setObjectName(QStringLiteral("chatNarrowLayout"));
  auto* narrowColumn = ui::column(0, narrow);
  auto* title = ui::label(QStringLiteral("Chats"), ui::Text::Headline);
  title->setContentsMargins(ui::kGapLarge, 14, ui::kGapLarge, 10);
  narrowColumn->addWidget(title);
  m_narrowList = groupList(narrow, QStringLiteral("chatGroupListNarrow"));
  narrowColumn->addWidget(m_narrowList, 1);
  m_pages->addWidget(narrow);
}

// The first render opens the active group's conversation in the wide layout.
void ChatScreen::watchGroups() {
  for (QListView* list : {m_wideList, m_narrowList}) {
    connect(list, &QListView::clicked, this, [this, list](const QModelIndex& index) {
      const auto& groups = modelOf(list)->groups();
      if (index.row() < groups.size()) openGroup(groups.at(index.row()));
    });
  }
  // Has to be set before listening, because render() returns at once while it is false.
  m_watching = true;
  m_groupsSub = m_container.listen(groupProvider, [this](auto&) { render(); });
}

ChatPanel* ChatScreen::openPanel() const { return m_panel; }

void ChatScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  followWindowWidth();
}

void ChatScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window decides the layout, not the room the shell's rail leaves the screen; the
  // window is known for certain only once the screen shows in it.
  if (m_watchedWindow != window()) {
    // The screen may be moved into another window, so the filter goes from the old window to the
    // new one. When the screen is its own window no filter is needed: resizeEvent reports the same
    // change.
    if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window();
    if (m_watchedWindow != this) m_watchedWindow->installEventFilter(this);
  }
  followWindowWidth();
}

bool ChatScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_watchedWindow && event->type() == QEvent::Resize) followWindowWidth();
  return QWidget::eventFilter(watched, event);
}

// Renders only when the limit is crossed: going from 650 to 720 does, from 900 to 1000 does not.
// Dragging the window's edge therefore does not reset the lists at every pixel.
void ChatScreen::followWindowWidth() {
  const bool wide = window()->width() > kWideAbove;
  if (wide != m_wide) {
    m_wide = wide;
    render();
  }
}

// Brings the visible page in line with the provider's state and may run any number of times. The
// tests go from no groups, through the narrow layout, to the wide one, and only the wide one opens
// or replaces a conversation panel.
void ChatScreen::render() {
  // Before its last part the screen has no pages to show: the groups' first render comes then.
  if (!m_watching) return;
  const GroupState& s = m_container.read(groupProvider).state();
  if (s.groups.isEmpty()) {
    // The last group is gone (left, or removed): nothing stays open behind the page.
    if (!s.isLoading && m_selected) {
      m_selected.reset();
      delete m_panel;
      setInfoOpen(false);
    }
    m_pages->setCurrentIndex(s.isLoading ? Loading : None);
    return;
  }
  if (!m_wide) {
    // The narrow list marks the provider's active group. m_selected is not touched, so the wide
    // layout can go on with its conversation when the window grows again.
    const QString active = s.activeGroup ? s.activeGroup->id : QString();
    modelOf(m_narrowList)->setGroups(s.groups, active);
    m_pages->setCurrentIndex(Narrow);
    return;
  }
  m_pages->setCurrentIndex(Wide);
  // A conversation the user is no longer in (left, or removed) is not kept open.
  const auto listed = [&](const QString& id) {
    return std::any_of(s.groups.cbegin(), s.groups.cend(), [&](const BusinessGroup& g) { return g.id == id; });
  };
  if (m_selected && !listed(m_selected->id)) {
    m_selected.reset();
    delete m_panel;
    setInfoOpen(false);
  }
  // Follow the active group when it moves to another one; keep the shown one otherwise.
  if (!m_selected) {
    if (s.activeGroup && listed(s.activeGroup->id)) {
      showInWide(*s.activeGroup);
    } else {
      showInWide(s.groups.first());
      // The first group is a fallback, opened without the selectGroup call that a tap makes.
      // m_selected is set from now on, so later renders do not repeat this request while the group
      // stays listed.
      async::start(m_container.read(groupProvider).hydrateGroup(s.groups.first().id), QStringLiteral("Hydrate group"));
    }
  } else if (s.activeGroup && s.activeGroup->id != m_selected->id && listed(s.activeGroup->id)) {
    showInWide(*s.activeGroup);
  } else if (s.activeGroup && s.activeGroup->id == m_selected->id &&
             s.activeGroup->groupMembers.size() != m_selected->groupMembers.size()) {
    // A new member list shows everywhere the conversation names its members.
    m_selected = *s.activeGroup;
    // Handed over directly, not through showInWide, which would close the members panel.
    if (m_panel) m_panel->setGroup(*m_selected);
    if (m_infoOpen) renderInfo();
  }
  // Marks the conversation on show, which may differ from the active group when that one is not in
  // the list.
  modelOf(m_wideList)->setGroups(s.groups, m_selected ? m_selected->id : QString());
}

// Puts a group into the one panel of the wide layout. For the group already shown the panel is
// kept, and only the stored data, the highlight and the members panel change; another group gets a
// new panel.
void ChatScreen::showInWide(const BusinessGroup& group) {
  // Worked out before m_selected is overwritten below, or any group would look the same as the
  // shown one.
  const bool same = m_selected && m_selected->id == group.id && m_panel;
  m_selected = group;
  if (!same) {
    // A half-typed text stays in the composer across conversations.
    const QString draft = m_panel ? m_panel->draft() : QString();
    // The draft has been read by now. Deleting the old panel also takes it out of the host's
    // layout and ends its connections.
    delete m_panel;
    m_panel = new ChatPanel(m_container, group, false, true, m_panelHost);
    m_panel->setDraft(draft);
    m_panelHost->layout()->addWidget(m_panel);
    connect(m_panel, &ChatPanel::infoRequested, this, [this] { setInfoOpen(!m_infoOpen); });
  }
  m_centre->setCurrentIndex(1);
  setInfoOpen(false);
  // Needed when the call comes from openGroup; render() sets the list again after its own calls.
  modelOf(m_wideList)->setGroups(m_container.read(groupProvider).state().groups, group.id);
}

// Tells the provider first and starts hydrateGroup, then shows the group without waiting for it.
// In the wide layout a tap on the conversation already open keeps its panel and closes the members
// panel.
void ChatScreen::openGroup(const BusinessGroup& group) {
  auto& groups = m_container.read(groupProvider);
  groups.selectGroup(group);
  async::start(groups.hydrateGroup(group.id), QStringLiteral("Hydrate group"));
  if (m_wide) {
    showInWide(group);
    return;
  }
  if (auto* nav = AppNavigator::of(this))
    async::start(nav->push(new ConversationPage(m_container, group)), QStringLiteral("Open conversation"));
}

void ChatScreen::setInfoOpen(bool open) {
  // Asking to open the panel with no conversation selected leaves it closed.
  m_infoOpen = open && m_selected;
  m_info->setVisible(m_infoOpen);
  m_infoDivider->setVisible(m_infoOpen);
  if (m_panel) m_panel->setInfoOpen(m_infoOpen);
  if (m_infoOpen) renderInfo();
}

// Empty when there is no service or no user; leaveGroup() then does nothing.
QString ChatScreen::userId() const {
  ApiService* api = m_container.read(apiServiceProvider);
  return api && api->user() ? api->user()->id : QString();
}

// Builds the members panel from m_selected as a whole each time: the old body is deleted with its
// widgets and a new one is put into the layout of m_info.
void ChatScreen::renderInfo() {
  if (!m_selected) return;
  const BusinessGroup& g = *m_selected;
  const QString me = userId();
  delete m_infoBody;
  m_infoBody = new QWidget(m_info);
  m_info->layout()->addWidget(m_infoBody);
  // A child created under a visible parent stays hidden until it is shown.
  m_infoBody->show();
  auto* column = ui::column(0, m_infoBody);

  auto* header = new QWidget(m_infoBody);
  header->setObjectName(QStringLiteral("groupInfoHeader"));
  header->setAttribute(Qt::WA_StyledBackground, true);
  auto* headerColumn = ui::column(6, header);
  headerColumn->setContentsMargins(ui::kGapLarge, ui::kGapXLarge, ui::kGapLarge, ui::kGapLarge);
  headerColumn->addWidget(new UserAvatar(g.image, chattext::initial(g.name, QStringLiteral("G")), 64), 0,
                          Qt::AlignHCenter);
  auto* title = ui::label(g.name, ui::Text::Subtitle);
  title->setObjectName(QStringLiteral("groupInfoTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  headerColumn->addWidget(title);
  auto* count = ui::label(membersText(g.groupMembers.size()), ui::Text::Caption, ui::Tone::Muted);
  count->setObjectName(QStringLiteral("groupInfoCount"));
  count->setAlignment(Qt::AlignCenter);
  headerColumn->addWidget(count);
  column->addWidget(header);

  auto* membersLabel = ui::label(QStringLiteral("Members"), ui::Text::Caption, ui::Tone::Muted);
  membersLabel->setContentsMargins(ui::kGapLarge, ui::kGapMedium, ui::kGapLarge, ui::kGapSmall);
  column->addWidget(membersLabel);

  // A group's members are a short list: one small row each.
  auto* scroll = new QScrollArea(m_infoBody);
  scroll->setObjectName(QStringLiteral("groupMembersList"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* rows = new QWidget;
  auto* rowsColumn = ui::column(ui::kGapTiny, rows);
  rowsColumn->setContentsMargins(ui::kGap, 0, ui::kGap, ui::kGap);
  for (const GroupMember& m : g.groupMembers) {
    auto* tile = new QWidget(rows);
    tile->setObjectName(QStringLiteral("memberTile"));
    auto* tileRow = ui::row(10, tile);
    tileRow->setContentsMargins(ui::margins(ui::kGap, ui::kGapSmall));
    tileRow->addWidget(new UserAvatar(m.image ? m.image : m.photoUrl, m.initials(), 36));
    auto* texts = ui::column(0);
    auto* name = ui::label(m.id == me ? m.name + QStringLiteral(" (You)") : m.name, ui::Text::Body);
    name->setObjectName(QStringLiteral("memberName"));
    texts->addWidget(name);
    // The owner is known by adminID, not by the member's role, so "Owner" takes the place of that
    // member's role label.
    const bool owner = m.id == g.adminID;
    auto* role = ui::label(owner ? QStringLiteral("Owner") : ::GroupRole::label(m.role), ui::Text::Caption,
                           owner ? ui::Tone::Primary : ui::Tone::Muted);
    role->setObjectName(QStringLiteral("memberRole"));
    texts->addWidget(role);
    tileRow->addLayout(texts, 1);
    if (owner) {
      auto* star = new QLabel(tile);
      star->setObjectName(QStringLiteral("ownerStar"));
      star->setPixmap(AppIcons::material(QStringLiteral("star")).pixmap(18, AppTheme::current().colors().primary));
      tileRow->addWidget(star);
    }
    rowsColumn->addWidget(tile);
  }
  rowsColumn->addStretch(1);
  scroll->setWidget(rows);
  column->addWidget(scroll, 1);

  if (!g.isAdmin(me)) {
    auto* leave = ui::button(QStringLiteral("Leave Group"), ui::Button::Outlined, QStringLiteral("leaveGroupButton"));
    leave->setProperty("tone", QStringLiteral("error"));
    leave->setIcon(AppIcons::material(QStringLiteral("exit_to_app")).icon(AppColors::red));
    // The tone property is set after the button was created, and style sheet rules that test a
    // property need a new polish to take effect.
    ui::repolish(leave);
    connect(leave, &QPushButton::clicked, this, [this] { async::start(leaveGroup(), QStringLiteral("Leave group")); });
    auto* bottom = ui::row(0);
    bottom->setContentsMargins(ui::kGapLarge, ui::kGap, ui::kGapLarge, ui::kGapLarge);
    bottom->addWidget(leave, 1);
    column->addLayout(bottom);
  }
}

// Asks, removes the user from the group and reports the outcome. It works on copies of the group
// and the user id, because m_selected can change or be cleared by render() while the coroutine
// waits. The conversation is not closed here: render() drops it once the group is no longer
// listed.
QCoro::Task<void> ChatScreen::leaveGroup() {
  if (!m_selected) co_return;
  const BusinessGroup group = *m_selected;
  const QString me = userId();
  if (me.isEmpty() || group.isAdmin(me)) co_return;
  // The screen can be destroyed during either wait, so self is tested after each one before a
  // member is used.
  QPointer self(this);
  QCoro::Task<QVariant> asked = showAlertDialog(
      this, QStringLiteral("Leave Group"),
      QStringLiteral("Are you sure you want to leave \"") + group.name + QStringLiteral("\"?"),
      {{QStringLiteral("Cancel"), false}, {QStringLiteral("Leave"), true, AlertAction::Style::Destructive}});
  const QVariant answer = co_await std::move(asked);
  // An invalid QVariant converts to false, so an answer without a value counts as Cancel.
  if (!self || !answer.toBool()) co_return;

  // The exception is stored so that the test of self comes first for success and failure alike.
  std::exception_ptr failure;
  QCoro::Task<void> sent = m_container.read(groupProvider).removeMember(group.id, me);
  try {
    co_await std::move(sent);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    SnackBar::show(this, friendlyError(failure, QStringLiteral("Could not leave the group. Please try again.")),
                   SnackKind::Failure);
    co_return;
  }
  SnackBar::show(this, QStringLiteral("You left ") + group.name, SnackKind::Success);
}
