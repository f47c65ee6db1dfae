#include "features/chat/presentation/widgets/chat_panel.h"

#include "core/services/api_service.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/friendly_error.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/providers/chat_provider.h"
#include "features/groups/providers/group_accounts_provider.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/ui.h"
#include "shared/widgets/user_avatar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

enum Page { Loading = 0, Error = 1, Empty = 2, List = 3 };
constexpr int kNearBottom = 120;

QString membersText(const BusinessGroup& g) {
  const qsizetype n = g.groupMembers.size();
  return QString::number(n) + (n == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
}

QLabel* centred(const QString& text, ui::Tone tone, const QString& name) {
  auto* l = ui::label(text, ui::Text::Body, tone);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setObjectName(name);
  return l;
}

QString replyPreview(const ChatMessage& m) {
  if (m.isImageShared) return QStringLiteral("📷 Image");
  if (m.isMoneyShared) return QStringLiteral("💸 Money");
  return m.message;
}

}  // namespace

ChatPanel::ChatPanel(state::ProviderContainer& container, BusinessGroup group, bool withBack, QWidget* parent)
    : QWidget(parent), m_container(container), m_group(std::move(group)) {
  setObjectName(QStringLiteral("chatPanel"));
  auto* root = ui::column(0, this);

  // Header.
  auto* header = ui::row(ui::kGap);
  header->setContentsMargins(12, 10, 12, 10);
  if (withBack) {
    auto* back = ui::iconButton(AppIcons::material(QStringLiteral("arrow_back")), QStringLiteral("Back"),
                                QStringLiteral("chatBackButton"));
    connect(back, &QToolButton::clicked, this, &ChatPanel::backRequested);
    header->addWidget(back);
  }
  header->addWidget(new UserAvatar(m_group.image, chattext::initial(m_group.name, QStringLiteral("G")), 40));
  auto* titles = ui::column(0);
  auto* name = ui::label(m_group.name, ui::Text::Subtitle);
  name->setObjectName(QStringLiteral("chatTitle"));
  titles->addWidget(name);
  auto* subtitle = ui::label(m_group.isGroup ? membersText(m_group) : QStringLiteral("● Direct Message"),
                             ui::Text::Caption, m_group.isGroup ? ui::Tone::Muted : ui::Tone::Success);
  subtitle->setObjectName(QStringLiteral("chatSubtitle"));
  titles->addWidget(subtitle);
  header->addLayout(titles, 1);
  auto* info = ui::iconButton(AppIcons::material(QStringLiteral("info_outline")), QStringLiteral("Group info"),
                              QStringLiteral("groupInfoButton"));
  connect(info, &QToolButton::clicked, this, &ChatPanel::infoRequested);
  info->setVisible(!withBack);
  header->addWidget(info);
  root->addLayout(header);

  // Accounts strip: drawn only for a group with accounts to show.
  m_accounts = new QWidget(this);
  m_accounts->setObjectName(QStringLiteral("accountsStrip"));
  m_accountsRow = ui::row(ui::kGap, m_accounts);
  m_accountsRow->setContentsMargins(12, 0, 12, 8);
  m_accounts->hide();
  root->addWidget(m_accounts);

  // Messages.
  m_states = new QStackedWidget(this);
  auto* loading = new QWidget;
  auto* loadingColumn = ui::column(0, loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new BusyIndicator(36, {}, 3, loading), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  m_states->addWidget(loading);
  m_errorText = centred(QString(), ui::Tone::Error, QStringLiteral("chatErrorText"));
  m_states->addWidget(m_errorText);
  m_states->addWidget(centred(QStringLiteral("💬\nNo messages yet in ") + m_group.name + QStringLiteral("\nSay hello!"),
                              ui::Tone::Muted, QStringLiteral("chatEmptyText")));
  m_list = new QListView(this);
  m_list->setObjectName(QStringLiteral("messageList"));
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setProperty("currentUserId", userId());
  m_model = new ChatMessageModel(this);
  auto* delegate = new MessageBubbleDelegate(m_list);
  m_list->setModel(m_model);
  m_list->setItemDelegate(delegate);
  m_states->addWidget(m_list);
  root->addWidget(m_states, 1);
  connect(delegate, &MessageBubbleDelegate::resendRequested, this, [this](const QString& id) {
    async::start(m_container.read(chatNotifierProvider).resend(m_group.id, id), QStringLiteral("Send again"));
  });
  connect(delegate, &MessageBubbleDelegate::reactionToggled, this, [this](const QString& id, const QString& emoji) {
    async::start(m_container.read(chatNotifierProvider).reactToMessage(m_group.id, emoji, id, userId()),
                 QStringLiteral("React to message"));
  });

  // Reply bar.
  m_replyBar = new QWidget(this);
  m_replyBar->setObjectName(QStringLiteral("replyBar"));
  auto* replyRow = ui::row(ui::kGap, m_replyBar);
  replyRow->setContentsMargins(16, 6, 8, 6);
  auto* replyTexts = ui::column(0);
  m_replyName = ui::label(QString(), ui::Text::Caption, ui::Tone::Primary);
  m_replyText = ui::label(QString(), ui::Text::Caption, ui::Tone::Muted);
  m_replyText->setObjectName(QStringLiteral("replyPreview"));
  replyTexts->addWidget(m_replyName);
  replyTexts->addWidget(m_replyText);
  replyRow->addLayout(replyTexts, 1);
  auto* closeReply = ui::iconButton(AppIcons::material(QStringLiteral("close")), QStringLiteral("Cancel reply"),
                                    QStringLiteral("cancelReplyButton"), 18);
  connect(closeReply, &QToolButton::clicked, this, [this] { setReplyTo(std::nullopt); });
  replyRow->addWidget(closeReply);
  m_replyBar->hide();
  root->addWidget(m_replyBar);

  // Composer.
  auto* composer = ui::row(ui::kGap);
  composer->setContentsMargins(8, 8, 8, 8);
  m_composer = new QPlainTextEdit(this);
  m_composer->setObjectName(QStringLiteral("composer"));
  m_composer->setPlaceholderText(QStringLiteral("Type a message…"));
  m_composer->setTabChangesFocus(true);
  const int line = m_composer->fontMetrics().lineSpacing();
  m_composer->setFixedHeight(line + 20);
  connect(m_composer, &QPlainTextEdit::textChanged, this, [this, line] {
    const int lines = std::clamp(int(m_composer->document()->size().height()), 1, 5);
    m_composer->setFixedHeight(lines * line + 20);
  });
  m_composer->installEventFilter(this);
  composer->addWidget(m_composer, 1);
  auto* sendButton = ui::iconButton(AppIcons::material(QStringLiteral("send")), QStringLiteral("Send"),
                                    QStringLiteral("sendButton"), 22);
  connect(sendButton, &QToolButton::clicked, this, &ChatPanel::send);
  composer->addWidget(sendButton, 0, Qt::AlignBottom);
  root->addLayout(composer);

  m_messagesSub = m_container.listen(chatMessagesProvider(m_group.id), [this](auto&) { renderMessages(); });
  m_accountsSub = m_container.listen(groupAccountsProvider(m_group.id), [this](auto&) { renderAccounts(); });
}

QString ChatPanel::userId() const {
  ApiService* api = m_container.read(apiServiceProvider);
  return api && api->user() ? api->user()->id : QString();
}

void ChatPanel::renderMessages() {
  const ChatMessagesState& s = m_container.read(chatMessagesProvider(m_group.id)).state();
  if (s.isLoading()) {
    m_states->setCurrentIndex(Loading);
    return;
  }
  if (s.hasError()) {
    m_errorText->setText(friendlyError(s.error, QStringLiteral("Could not load messages. Please try again.")));
    m_states->setCurrentIndex(Error);
    return;
  }
  const int count = int(s.messages.size());
  const bool firstLoad = m_lastMessageCount == 0;
  const bool follow = count != m_lastMessageCount && (firstLoad || isNearBottom());
  const int offset = m_list->verticalScrollBar()->value();
  m_model->setConversation(s, userId(), m_group.isGroup, clock_::now().date());
  m_states->setCurrentIndex(count == 0 ? Empty : List);
  if (count != m_lastMessageCount) m_lastMessageCount = count;
  if (follow) {
    scrollToBottom();
  } else {
    m_list->verticalScrollBar()->setValue(offset);
  }
}

void ChatPanel::renderAccounts() {
  const GroupAccountsState& s = m_container.read(groupAccountsProvider(m_group.id)).state();
  while (QLayoutItem* item = m_accountsRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const bool shown = m_group.isGroup && s.hasData() && !s.accounts.isEmpty();
  m_accounts->setVisible(shown);
  if (!shown) return;
  for (const GroupAccount& a : s.accounts) {
    auto* tile = new QWidget(m_accounts);
    tile->setObjectName(QStringLiteral("accountTile"));
    const QColor tone = a.isSavings() ? AppColors::green : AppColors::orange;
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setStyleSheet(QStringLiteral("#accountTile { background: rgba(%1, %2, %3, 31); border-radius: 10px; }")
                            .arg(tone.red())
                            .arg(tone.green())
                            .arg(tone.blue()));
    auto* column = ui::column(2, tile);
    column->setContentsMargins(10, 6, 10, 6);
    auto* label = ui::label(a.isSavings() ? QStringLiteral("Savings") : QStringLiteral("Income"), ui::Text::Caption,
                            a.isSavings() ? ui::Tone::Success : ui::Tone::Warning);
    auto* amount = ui::label(QStringLiteral("KES ") + QString::number(a.balance, 'f', 2), ui::Text::Subtitle);
    amount->setObjectName(QStringLiteral("accountAmount"));
    column->addWidget(label);
    column->addWidget(amount);
    m_accountsRow->addWidget(tile, 1);
  }
}

bool ChatPanel::isNearBottom() const {
  const QScrollBar* bar = m_list->verticalScrollBar();
  return bar->maximum() - bar->value() < kNearBottom;
}

void ChatPanel::scrollToBottom() {
  // After the rows are laid out; again once late sizes have settled.
  QPointer self(this);
  m_list->scrollToBottom();
  QTimer::singleShot(0, this, [self] {
    if (self) self->m_list->scrollToBottom();
  });
}

void ChatPanel::send() {
  const QString text = m_composer->toPlainText().trimmed();
  if (text.isEmpty()) return;
  const std::optional<ChatMessage> replyTo = m_replyTo;
  m_composer->clear();
  setReplyTo(std::nullopt);
  async::start(m_container.read(chatNotifierProvider).sendMessage(m_group.id, m_group, text, replyTo),
               QStringLiteral("Send message"));
  scrollToBottom();
}

void ChatPanel::setReplyTo(std::optional<ChatMessage> message) {
  m_replyTo = std::move(message);
  m_replyBar->setVisible(m_replyTo.has_value());
  if (!m_replyTo) return;
  m_replyName->setText(m_replyTo->senderName);
  m_replyText->setText(m_replyText->fontMetrics().elidedText(replyPreview(*m_replyTo), Qt::ElideRight, 400));
}

bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_composer && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      send();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
