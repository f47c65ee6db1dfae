#include "features/chat/presentation/screens/chat_screen.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "features/chat/presentation/widgets/chat_panel.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/ui.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QStyledItemDelegate>

namespace {

enum Page { Loading = 0, None = 1, Wide = 2, Narrow = 3 };
constexpr int kWideAbove = 700;
constexpr int kColumn = 280;
constexpr int kTile = 64;

QString membersText(qsizetype n) { return QString::number(n) + QStringLiteral(" members"); }

// The conversations, one tile each; the selected one by id.
class GroupListModel : public QAbstractListModel {
 public:
  enum Role { GroupRole = Qt::UserRole + 1, SelectedRole };
  using QAbstractListModel::QAbstractListModel;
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

class GroupTileDelegate : public QStyledItemDelegate {
 public:
  GroupTileDelegate(const GroupListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}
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
    p->setPen(Qt::NoPen);
    p->setBrush(AppColors::withAlpha(c.primary, 0.18));
    p->drawEllipse(avatar);
    QFont f = option.font;
    f.setPixelSize(17);
    f.setBold(true);
    p->setFont(f);
    p->setPen(c.primary);
    p->drawText(avatar, Qt::AlignCenter, chattext::initial(g.name, QStringLiteral("G")));
    const QRect text(avatar.right() + 12, r.top() + 10, r.right() - avatar.right() - 24, r.height() - 20);
    f.setPixelSize(14);
    f.setWeight(selected ? QFont::ExtraBold : QFont::Bold);
    p->setFont(f);
    p->setPen(c.text);
    const int half = text.height() / 2;
    p->drawText(QRect(text.left(), text.top(), text.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(g.name, Qt::ElideRight, text.width()));
    f.setPixelSize(12);
    f.setWeight(QFont::Normal);
    p->setFont(f);
    const QString subtitle = g.lastMessage ? *g.lastMessage : membersText(g.groupMembers.size());
    p->setPen(g.lastMessage && selected ? c.primary : c.mutedText);
    p->drawText(QRect(text.left(), text.top() + half, text.width(), half), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(f).elidedText(subtitle.simplified(), Qt::ElideRight, text.width()));
    p->restore();
  }

 private:
  const GroupListModel* m_model;
};

// The members of the open group, with the signed-in user and the admin marked.
class MembersModel : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setGroup(const BusinessGroup& g, const QString& userId) {
    beginResetModel();
    m_rows.clear();
    for (const GroupMember& m : g.groupMembers) {
      const QString name = m.id == userId ? m.name + QStringLiteral(" (You)") : m.name;
      const QString role = m.id == g.adminID ? QStringLiteral("Owner ★") : ::GroupRole::label(m.role);
      m_rows.append(name + u'\n' + role);
    }
    endResetModel();
  }
  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return m_rows.value(index.row());
  }

 private:
  QStringList m_rows;
};

QListView* groupList(QWidget* parent, const QString& name) {
  auto* list = new QListView(parent);
  list->setObjectName(name);
  list->setFrameShape(QFrame::NoFrame);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setSelectionMode(QAbstractItemView::NoSelection);
  auto* model = new GroupListModel(list);
  list->setModel(model);
  list->setItemDelegate(new GroupTileDelegate(model, list));
  return list;
}

GroupListModel* modelOf(QListView* list) { return static_cast<GroupListModel*>(list->model()); }

QFrame* divider(QWidget* parent, bool vertical) {
  auto* line = new QFrame(parent);
  line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
  line->setObjectName(QStringLiteral("divider"));
  line->setFixedSize(vertical ? QSize(1, QWIDGETSIZE_MAX) : QSize(QWIDGETSIZE_MAX, 1));
  return line;
}

// The narrow layout's conversation page: the panel with its back button.
class ConversationPage : public QWidget {
 public:
  ConversationPage(state::ProviderContainer& container, const BusinessGroup& group) {
    setObjectName(QStringLiteral("conversationPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* root = ui::column(0, this);
    auto* panel = new ChatPanel(container, group, true, this);
    root->addWidget(panel);
    QObject::connect(panel, &ChatPanel::backRequested, this, [this] {
      if (auto* nav = AppNavigator::of(this)) nav->popPage(this);
    });
  }
};

}  // namespace

ChatScreen::ChatScreen(state::ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("chatScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* root = ui::column(0, this);
  m_pages = new QStackedWidget(this);
  root->addWidget(m_pages);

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

  // Wide: the column, the conversation, the members.
  auto* wide = new QWidget;
  wide->setObjectName(QStringLiteral("chatWideLayout"));
  auto* wideRow = ui::row(0, wide);
  auto* column = new QWidget(wide);
  column->setFixedWidth(kColumn);
  auto* columnLayout = ui::column(0, column);
  auto* chats = ui::label(QStringLiteral("Chats"), ui::Text::Headline);
  chats->setContentsMargins(16, 14, 16, 10);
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
  m_panelHost = new QWidget(m_centre);
  (void)ui::column(0, m_panelHost);
  m_centre->addWidget(m_panelHost);
  wideRow->addWidget(m_centre, 1);
  m_info = new QWidget(wide);
  m_info->setObjectName(QStringLiteral("groupInfoPanel"));
  m_info->setFixedWidth(kColumn);
  auto* infoColumn = ui::column(ui::kGap, m_info);
  infoColumn->setContentsMargins(0, 12, 0, 0);
  m_infoTitle = ui::label(QString(), ui::Text::Subtitle);
  m_infoTitle->setAlignment(Qt::AlignCenter);
  m_infoTitle->setObjectName(QStringLiteral("groupInfoTitle"));
  infoColumn->addWidget(m_infoTitle);
  auto* membersLabel = ui::label(QStringLiteral("Members"), ui::Text::Caption, ui::Tone::Muted);
  membersLabel->setContentsMargins(16, 0, 16, 0);
  infoColumn->addWidget(membersLabel);
  m_members = new QListView(m_info);
  m_members->setObjectName(QStringLiteral("groupMembersList"));
  m_members->setFrameShape(QFrame::NoFrame);
  m_members->setModel(new MembersModel(m_members));
  m_members->setSpacing(4);
  infoColumn->addWidget(m_members, 1);
  m_infoDivider = divider(wide, true);
  wideRow->addWidget(m_infoDivider);
  wideRow->addWidget(m_info);
  m_info->hide();
  m_infoDivider->hide();
  m_pages->addWidget(wide);

  // Narrow: the "Chats" page.
  auto* narrow = new QWidget;
  narrow->setObjectName(QStringLiteral("chatNarrowLayout"));
  auto* narrowColumn = ui::column(0, narrow);
  auto* title = ui::label(QStringLiteral("Chats"), ui::Text::Headline);
  title->setContentsMargins(16, 14, 16, 10);
  narrowColumn->addWidget(title);
  m_narrowList = groupList(narrow, QStringLiteral("chatGroupListNarrow"));
  narrowColumn->addWidget(m_narrowList, 1);
  m_pages->addWidget(narrow);

  for (QListView* list : {m_wideList, m_narrowList}) {
    connect(list, &QListView::clicked, this, [this, list](const QModelIndex& index) {
      const auto& groups = modelOf(list)->groups();
      if (index.row() < groups.size()) openGroup(groups.at(index.row()));
    });
  }

  m_groupsSub = m_container.listen(groupProvider, [this](auto&) { render(); });
}

ChatPanel* ChatScreen::openPanel() const { return m_panel; }

void ChatScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = width() > kWideAbove;
  if (wide != m_wide) {
    m_wide = wide;
    render();
  }
}

void ChatScreen::render() {
  const GroupState& s = m_container.read(groupProvider).state();
  if (s.groups.isEmpty()) {
    m_pages->setCurrentIndex(s.isLoading ? Loading : None);
    return;
  }
  if (!m_wide) {
    const QString active = s.activeGroup ? s.activeGroup->id : QString();
    modelOf(m_narrowList)->setGroups(s.groups, active);
    m_pages->setCurrentIndex(Narrow);
    return;
  }
  m_pages->setCurrentIndex(Wide);
  // Follow the active group when it moves to another one; keep the shown one otherwise.
  if (!m_selected) {
    if (s.activeGroup) {
      showInWide(*s.activeGroup);
    } else {
      showInWide(s.groups.first());
      async::start(m_container.read(groupProvider).hydrateGroup(s.groups.first().id), QStringLiteral("Hydrate group"));
    }
  } else if (s.activeGroup && s.activeGroup->id != m_selected->id) {
    showInWide(*s.activeGroup);
  } else if (s.activeGroup && s.activeGroup->groupMembers.size() != m_selected->groupMembers.size()) {
    m_selected = *s.activeGroup;
    renderInfo();
  }
  modelOf(m_wideList)->setGroups(s.groups, m_selected ? m_selected->id : QString());
}

void ChatScreen::showInWide(const BusinessGroup& group) {
  const bool same = m_selected && m_selected->id == group.id && m_panel;
  m_selected = group;
  if (!same) {
    delete m_panel;
    m_panel = new ChatPanel(m_container, group, false, m_panelHost);
    m_panelHost->layout()->addWidget(m_panel);
    connect(m_panel, &ChatPanel::infoRequested, this, [this] { setInfoOpen(!m_infoOpen); });
  }
  m_centre->setCurrentIndex(1);
  setInfoOpen(false);
  modelOf(m_wideList)->setGroups(m_container.read(groupProvider).state().groups, group.id);
}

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
  m_infoOpen = open && m_selected;
  m_info->setVisible(m_infoOpen);
  m_infoDivider->setVisible(m_infoOpen);
  if (m_infoOpen) renderInfo();
}

void ChatScreen::renderInfo() {
  if (!m_selected) return;
  ApiService* api = m_container.read(apiServiceProvider);
  const QString userId = api && api->user() ? api->user()->id : QString();
  m_infoTitle->setText(m_selected->name + u'\n' + membersText(m_selected->groupMembers.size()));
  static_cast<MembersModel*>(m_members->model())->setGroup(*m_selected, userId);
}
