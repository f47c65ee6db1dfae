/*
 * Shows one group's conversation and carries the user's actions in it to the providers. Data comes
 * in through two subscriptions keyed by the group's id: changed messages run renderMessages, which
 * feeds the model and picks the page, and changed accounts run renderAccounts. Clicks on painted
 * rows return from the delegate as signals with a message id, which is resolved against the model
 * only when the message itself is needed. Work that waits runs in coroutines, which check through
 * a QPointer that the panel still exists before they use it again.
 */
#include "features/chat/presentation/widgets/chat_panel.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/services/audio_platform.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_navigator.h"
#include "core/utils/async.h"
#include "core/utils/clock.h"
#include "core/utils/friendly_error.h"
#include "core/utils/motion.h"
#include "features/chat/presentation/widgets/chat_images.h"
#include "features/chat/presentation/widgets/chat_message_model.h"
#include "features/chat/presentation/widgets/chat_text.h"
#include "features/chat/presentation/widgets/image_viewer.h"
#include "features/chat/presentation/widgets/message_bubble_delegate.h"
#include "features/chat/presentation/widgets/message_entrance.h"
#include "features/chat/presentation/widgets/message_row_states.h"
#include "features/chat/presentation/widgets/system_message_card_state.h"
#include "features/chat/presentation/widgets/voice_note_players.h"
#include "features/chat/providers/chat_provider.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/expenses/presentation/screens/expenses_screen.h"
#include "features/groups/providers/group_accounts_provider.h"
#include "features/products/presentation/screens/products_screen.h"
#include "features/reports/presentation/screens/reports_screen.h"
#include "features/sales/presentation/screens/pos_screen.h"
#include "features/sales/presentation/screens/sales_history_screen.h"
#include "features/stock/presentation/screens/stock_screen.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/image_upload.h"
#include "shared/widgets/page_app_bar.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/text_prompt_dialog.h"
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
#include <QVariantAnimation>

#include <cmath>

namespace {

// These are page indices of m_pages, so they must match the order in which the constructor adds
// the pages.
enum Page { Loading = 0, Error = 1, Empty = 2, List = 3 };
// Pixels from the end of the list within which a reader counts as following. The comparison is
// strict: 119 follows, 120 does not.
constexpr int kNearBottom = 120;
constexpr int kComposerLines = 5;  // the composer grows to this many lines, then scrolls

QString membersText(const BusinessGroup& g) {
  const qsizetype n = g.groupMembers.size();
  return QString::number(n) + (n == 1 ? QStringLiteral(" member") : QStringLiteral(" members"));
}

QString subtitleText(const BusinessGroup& g) { return g.isGroup ? membersText(g) : QStringLiteral("● Direct Message"); }

QString emptyText(const BusinessGroup& g) {
  return QStringLiteral("💬\nNo messages yet in ") + g.name + QStringLiteral("\nSay hello!");
}

QLabel* centred(const QString& text, ui::Tone tone, const QString& name) {
  auto* l = ui::label(text, ui::Text::Body, tone);
  l->setAlignment(Qt::AlignCenter);
  l->setWordWrap(true);
  l->setObjectName(name);
  return l;
}

// A picture or money post is named by its kind, so its own text does not appear in the preview;
// the picture wins if both flags are set.
QString replyPreview(const ChatMessage& m) {
  if (m.isImageShared) return QStringLiteral("📷 Image");
  if (m.isMoneyShared) return QStringLiteral("💸 Money");
  return m.message;
}

// A business screen as a page over the chat: an app bar with its title over the screen.
class AttachedPage : public QWidget {
 public:
  // The page's layout makes the page the parent of `screen`, so deleting the page deletes the
  // screen as well; openPage relies on this.
  AttachedPage(const QString& title, QWidget* screen) {
    setObjectName(QStringLiteral("attachedPage"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto* root = ui::column(0, this);
    root->addWidget(new PageAppBar(title, this));
    root->addWidget(screen, 1);
  }
};

}  // namespace

// The row states and pictures are made before the delegate that paints from them, and the
// subscriptions come last. `withBack` and `withInfo` decide whether the header has those buttons;
// a click on either is only passed on as a signal, and the owner of the panel acts on it.
ChatPanel::ChatPanel(state::ProviderContainer& container, BusinessGroup group, bool withBack, bool withInfo,
                     QWidget* parent)
    : QWidget(parent), m_container(container), m_group(std::move(group)) {
  setObjectName(QStringLiteral("chatPanel"));
  auto* root = ui::column(0, this);

  // Header.
  auto* header = ui::row(ui::kGap);
  header->setContentsMargins(ui::margins(ui::kGapMedium, 10));
  if (withBack) {
    auto* back = ui::iconButton(AppIcons::material(QStringLiteral("arrow_back")), QStringLiteral("Back"),
                                QStringLiteral("chatBackButton"));
    connect(back, &QToolButton::clicked, this, &ChatPanel::backRequested);
    header->addWidget(back);
  }
  m_avatar = new UserAvatar(m_group.image, chattext::initial(m_group.name, QStringLiteral("G")), 40);
  header->addWidget(m_avatar);
  auto* titles = ui::column(0);
  m_title = ui::label(m_group.name, ui::Text::Subtitle);
  m_title->setObjectName(QStringLiteral("chatTitle"));
  titles->addWidget(m_title);
  m_subtitle =
      ui::label(subtitleText(m_group), ui::Text::Caption, m_group.isGroup ? ui::Tone::Muted : ui::Tone::Success);
  m_subtitle->setObjectName(QStringLiteral("chatSubtitle"));
  titles->addWidget(m_subtitle);
  header->addLayout(titles, 1);
  if (withInfo) {
    m_infoButton = ui::iconButton(AppIcons::material(QStringLiteral("info_outline")), QStringLiteral("Group info"),
                                  QStringLiteral("groupInfoButton"));
    connect(m_infoButton, &QToolButton::clicked, this, &ChatPanel::infoRequested);
    header->addWidget(m_infoButton);
  }
  root->addLayout(header);

  // Accounts strip: drawn only for a group with accounts to show.
  m_accounts = new QWidget(this);
  m_accounts->setObjectName(QStringLiteral("accountsStrip"));
  m_accountsRow = ui::row(ui::kGap, m_accounts);
  m_accountsRow->setContentsMargins(ui::kGapMedium, 0, ui::kGapMedium, ui::kGap);
  // Stays hidden until renderAccounts finds accounts, so an empty strip takes no room in the
  // column.
  m_accounts->hide();
  root->addWidget(m_accounts);

  // Messages.
  m_pages = new QStackedWidget(this);
  m_pages->setObjectName(QStringLiteral("messageArea"));
  m_pages->setAttribute(Qt::WA_StyledBackground, true);
  auto* loading = new QWidget;
  auto* loadingColumn = ui::column(0, loading);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new BusyIndicator(36, {}, 3, loading), 0, Qt::AlignCenter);
  loadingColumn->addStretch(1);
  m_pages->addWidget(loading);
  m_errorText = centred(QString(), ui::Tone::Error, QStringLiteral("chatErrorText"));
  m_pages->addWidget(m_errorText);
  // No member keeps this label; setGroup finds it again by its object name.
  m_pages->addWidget(centred(emptyText(m_group), ui::Tone::Muted, QStringLiteral("chatEmptyText")));
  m_list = new QListView(this);
  m_list->setObjectName(QStringLiteral("messageList"));
  // In this mode the scroll bar counts pixels, not rows, which kNearBottom and the offset kept in
  // renderMessages depend on.
  m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_list->setSelectionMode(QAbstractItemView::NoSelection);
  // A click on a message does not take the keyboard focus away from the composer.
  m_list->setFocusPolicy(Qt::NoFocus);
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setResizeMode(QListView::Adjust);
  m_list->setMouseTracking(false);
  m_model = new ChatMessageModel(this);
  m_states = new MessageRowStates(this);
  m_images = new ChatImages(this);
  m_delegate = new MessageBubbleDelegate(m_list, m_states, m_images);
  m_delegate->setGroup(m_group);
  m_delegate->setCurrentUserId(userId());
  auto* cards = new SpecialMessageCardState(m_container, m_group, userId(), m_list);
  m_delegate->setSpecialCards(cards);
  m_entrance = new MessageEntrance(m_list);
  m_delegate->setEntrance(m_entrance);
  m_list->setModel(m_model);
  m_list->setItemDelegate(m_delegate);
  m_pages->addWidget(m_list);
  root->addWidget(m_pages, 1);

  // Row states live outside the model, so touch gives the row a new revision and announces a
  // layout change. The three connections after this one only repaint.
  connect(m_states, &MessageRowStates::changed, m_model, &ChatMessageModel::touch);
  connect(m_images, &ChatImages::changed, m_list->viewport(), qOverload<>(&QWidget::update));
  connect(m_entrance, &MessageEntrance::frameChanged, m_list->viewport(), qOverload<>(&QWidget::update));
  connect(cards, &SpecialMessageCardState::changed, m_list->viewport(), qOverload<>(&QWidget::update));
  connect(m_delegate, &MessageBubbleDelegate::decisionRequested, cards,
          [this, cards](const QString& id, const QString& action) {
            // If the message has left the list meanwhile, rowOf gives -1 and messageAt null, and
            // the click does nothing.
            if (const ChatMessage* m = m_model->messageAt(m_model->rowOf(id))) cards->requestDecision(*m, action);
          });
  connect(m_delegate, &MessageBubbleDelegate::resendRequested, this, [this](const QString& id) {
    async::start(m_container.read(chatNotifierProvider).resend(m_group.id, id), QStringLiteral("Send again"));
  });
  connect(m_delegate, &MessageBubbleDelegate::reactionChosen, this,
          [this](const QString& id, const QString& emoji, bool fromPicker) {
            // The picker is closed only when the choice was made in it.
            if (fromPicker) m_states->closePicker(id);
            async::start(m_container.read(chatNotifierProvider).reactToMessage(m_group.id, emoji, id, userId()),
                         QStringLiteral("React to message"));
          });
  connect(m_delegate, &MessageBubbleDelegate::replyRequested, this, [this](const QString& id) {
    m_states->closePicker(id);
    if (auto m = shownMessage(id)) setReplyTo(std::move(m));
  });
  connect(m_delegate, &MessageBubbleDelegate::pickerToggleRequested, m_states, &MessageRowStates::togglePicker);
  connect(m_delegate, &MessageBubbleDelegate::voteRequested, this, [this](const QString& id, const QString& option) {
    async::start(m_container.read(chatNotifierProvider).votePoll(m_group.id, id, option), QStringLiteral("Vote"));
  });
  // The provider may hold no factory. A default-constructed one is passed then, so
  // VoiceNotePlayers must be able to take it.
  AudioPlayerFactory* players = m_container.read(audioPlayerFactoryProvider);
  m_players = new VoiceNotePlayers(m_states, players ? *players : AudioPlayerFactory{}, this);
  connect(m_delegate, &MessageBubbleDelegate::voiceToggleRequested, this, [this](const QString& id) {
    // The address is looked up at the moment of the click, so a note whose row has gone is not
    // started.
    if (const auto m = shownMessage(id))
      async::start(m_players->toggle(id, m->voiceNoteUrl), QStringLiteral("Play voice note"));
  });
  connect(m_delegate, &MessageBubbleDelegate::imageOpened, this,
          [this](const QString& id) { async::start(openImage(id), QStringLiteral("Open picture")); });

  // Reply bar.
  m_replyBar = new QWidget(this);
  m_replyBar->setObjectName(QStringLiteral("replyBar"));
  auto* replyRow = ui::row(ui::kGap, m_replyBar);
  replyRow->setContentsMargins(ui::kGapMedium, 6, ui::kGap, 6);
  auto* stripe = new QWidget(m_replyBar);
  stripe->setObjectName(QStringLiteral("replyStripe"));
  stripe->setFixedWidth(3);
  stripe->setAttribute(Qt::WA_StyledBackground, true);
  replyRow->addWidget(stripe);
  auto* replyTexts = ui::column(0);
  m_replyName = ui::label(QString(), ui::Text::Caption, ui::Tone::Primary);
  m_replyName->setObjectName(QStringLiteral("replyName"));
  QFont bold = m_replyName->font();
  bold.setBold(true);
  m_replyName->setFont(bold);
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
  composer->setContentsMargins(ui::margins(ui::kGap));
  auto* attach = ui::iconButton(AppIcons::material(QStringLiteral("add_circle_outline")), QStringLiteral("Attach"),
                                QStringLiteral("attachButton"), 24);
  connect(attach, &QToolButton::clicked, this,
          [this] { async::start(showAttachMenu(), QStringLiteral("Attach menu")); });
  composer->addWidget(attach, 0, Qt::AlignBottom);
  m_composer = new QPlainTextEdit(this);
  m_composer->setObjectName(QStringLiteral("composer"));
  m_composer->setPlaceholderText(QStringLiteral("Type a message…"));
  // Tab moves on to the next control instead of putting a tab character into the message.
  m_composer->setTabChangesFocus(true);
  // Keeps the height in step with the text. Changes of style or font emit no textChanged and reach
  // fitComposer through the event filter instead.
  connect(m_composer, &QPlainTextEdit::textChanged, this, &ChatPanel::fitComposer);
  m_composer->installEventFilter(this);
  // Called by hand once, since the empty box has not emitted textChanged yet.
  fitComposer();
  composer->addWidget(m_composer, 1);
  auto* sendButton = ui::iconButton(AppIcons::material(QStringLiteral("send")), QStringLiteral("Send"),
                                    QStringLiteral("sendButton"), 22);
  sendButton->setProperty("variant", QStringLiteral("send"));
  sendButton->setIcon(AppIcons::material(QStringLiteral("send")).icon(AppColors::white));
  sendButton->setFixedSize(40, 40);
  connect(sendButton, &QToolButton::clicked, this, &ChatPanel::send);
  composer->addWidget(sendButton, 0, Qt::AlignBottom);
  root->addLayout(composer);

  // A post the service did not take: the bubble says "Not sent", the bar says why.
  connect(&m_container.read(chatNotifierProvider), &ChatNotifier::sendFailed, this,
          [this](const QString& groupId, const QString& text) {
            // The signal names the group it concerns, so a failure in another conversation is not
            // shown here.
            if (groupId == m_group.id) SnackBar::show(this, text, SnackKind::Failure);
          });
  // Subscribed last because the callbacks use the model, the players and the accounts row, which
  // must exist by then.
  m_messagesSub = m_container.listen(chatMessagesProvider(m_group.id), [this](auto&) { renderMessages(); });
  m_accountsSub = m_container.listen(groupAccountsProvider(m_group.id), [this](auto&) { renderAccounts(); });
}

ChatPanel::~ChatPanel() = default;

// Empty without a service or a signed-in user; the model then marks no message as the user's own.
QString ChatPanel::userId() const {
  ApiService* api = m_container.read(apiServiceProvider);
  return api && api->user() ? api->user()->id : QString();
}

// Takes newer details of the same group, such as its name, photo or members. A group with another
// id is ignored, because the subscriptions stay bound to the id given at construction.
void ChatPanel::setGroup(BusinessGroup group) {
  if (group.id != m_group.id) return;
  m_group = std::move(group);
  m_avatar->setPhotoUrl(m_group.image);
  m_avatar->setInitials(chattext::initial(m_group.name, QStringLiteral("G")));
  m_title->setText(m_group.name);
  m_subtitle->setText(subtitleText(m_group));
  if (auto* empty = findChild<QLabel*>(QStringLiteral("chatEmptyText"))) empty->setText(emptyText(m_group));
  // Avatars and names in the rows come from the members.
  m_delegate->setGroup(m_group);
  // The model has not changed and so emits nothing; without this call the rows would keep the old
  // names and photos until their next paint.
  m_list->viewport()->update();
}

QString ChatPanel::draft() const { return m_composer->toPlainText(); }

void ChatPanel::setDraft(const QString& text) {
  const QSignalBlocker quiet(m_composer);
  m_composer->setPlainText(text);
  m_composer->moveCursor(QTextCursor::End);
}

void ChatPanel::setInfoOpen(bool open) {
  // A panel built without the info button has nothing to mark.
  if (!m_infoButton) return;
  m_infoButton->setIcon(
      open ? AppIcons::material(QStringLiteral("info_outline")).icon(AppTheme::current().colors().primary)
           : AppIcons::material(QStringLiteral("info_outline")).icon());
  m_infoButton->setProperty("active", open);
}

// Returns a copy, because the model's pointer holds only until its next change, while a caller may
// keep the message for longer, as the reply bar does.
std::optional<ChatMessage> ChatPanel::shownMessage(const QString& messageId) const {
  const ChatMessage* m = m_model->messageAt(m_model->rowOf(messageId));
  return m ? std::optional<ChatMessage>(*m) : std::nullopt;
}

// Reads the whole state anew at each change. Going from 0 to 40 messages is a first load and jumps
// to the end; a poll with the same 40 keeps the position; two more are followed only if the reader
// was near the end.
void ChatPanel::renderMessages() {
  const ChatMessagesState& s = m_container.read(chatMessagesProvider(m_group.id)).state();
  // Loading and error return before m_lastMessageCount is touched, so an error during the first
  // load does not use up the jump to the end.
  if (s.isLoading()) {
    m_pages->setCurrentIndex(Loading);
    return;
  }
  if (s.hasError()) {
    m_errorText->setText(friendlyError(s.error, QStringLiteral("Could not load messages. Please try again.")));
    m_pages->setCurrentIndex(Error);
    return;
  }
  // Whether to follow is decided before the new rows are laid out.
  const int count = int(s.messages.size());
  // Only a different number of messages can scroll the list; a new reaction or vote leaves the
  // reader in place.
  const bool changedCount = count != m_lastMessageCount;
  const bool firstLoad = m_lastMessageCount == 0;
  // Measured afterwards, a reader at the very end, with value and maximum both 1000, would seem
  // 200 px away once new rows had raised the maximum to 1200.
  const bool follow = changedCount && (firstLoad || isNearBottom());
  // Remembered because a reset of the model can move the scroll position; it is put back below
  // unless the list follows.
  const int offset = m_list->verticalScrollBar()->value();
  m_model->setConversation(s, userId(), m_group.isGroup, clock_::now().date());
  // The test looks ids up in the model, so it has to run after setConversation or it would judge
  // them by the old rows.
  m_players->keepOnly([this](const QString& id) { return m_model->rowOf(id) >= 0; });
  m_pages->setCurrentIndex(count == 0 ? Empty : List);
  m_lastMessageCount = count;
  if (follow) {
    // The first load jumps, while later messages glide into view.
    scrollToBottom(firstLoad);
  } else if (m_list->verticalScrollBar()->value() != offset) {
    m_list->verticalScrollBar()->setValue(offset);
  }
}

void ChatPanel::renderAccounts() {
  const GroupAccountsState& s = m_container.read(groupAccountsProvider(m_group.id)).state();
  // takeAt hands over an item that does not own its widget, so both are deleted. This comes before
  // the early return, so a hidden strip keeps no outdated tiles.
  while (QLayoutItem* item = m_accountsRow->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // A direct conversation shows no strip, even if its state holds accounts.
  const bool shown = m_group.isGroup && s.hasData() && !s.accounts.isEmpty();
  m_accounts->setVisible(shown);
  if (!shown) return;
  for (const GroupAccount& a : s.accounts) {
    auto* tile = new QWidget(m_accounts);
    tile->setObjectName(QStringLiteral("accountTile"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setProperty("account", a.isSavings() ? QStringLiteral("savings") : QStringLiteral("income"));
    auto* column = ui::column(ui::kGapTiny, tile);
    column->setContentsMargins(10, 6, 10, 6);
    auto* label = ui::label(a.isSavings() ? QStringLiteral("Savings") : QStringLiteral("Income"), ui::Text::Caption);
    label->setObjectName(QStringLiteral("accountLabel"));
    label->setProperty("account", a.isSavings() ? QStringLiteral("savings") : QStringLiteral("income"));
    // A balance of 1250.5 becomes "KES 1250.50", with two decimals and no thousands separator.
    auto* amount = ui::moneyLabel(QStringLiteral("KES ") + QString::number(a.balance, 'f', 2), ui::Text::Subtitle);
    amount->setObjectName(QStringLiteral("accountAmount"));
    column->addWidget(label);
    column->addWidget(amount);
    m_accountsRow->addWidget(tile, 1);
  }
}

// A list too short to scroll has value and maximum 0 and so counts as near its end.
bool ChatPanel::isNearBottom() const {
  const QScrollBar* bar = m_list->verticalScrollBar();
  return bar->maximum() - bar->value() < kNearBottom;
}

// Acts in a later turn of the event loop, because callers ask for it around a change of rows, when
// the scroll range may not include them yet. `instant` jumps, as does any call while motion is
// off; otherwise the bar glides for 300 ms.
void ChatPanel::scrollToBottom(bool instant) {
  QPointer self(this);
  QTimer::singleShot(0, this, [self, instant] {
    // A request made while the panel is hidden is dropped, not kept for later.
    if (!self || !self->isVisible()) return;
    QScrollBar* bar = self->m_list->verticalScrollBar();
    // An earlier glide still running would pull the bar against the new movement.
    if (self->m_scroll) self->m_scroll->stop();
    if (instant || !Motion::enabled()) {
      self->m_list->scrollToBottom();
      bar->setValue(bar->maximum());
      // With motion off, a later message needs just the jump; the repeated corrections are for the
      // first load.
      if (!instant) return;
      // Rows that grow after they were first laid out (pictures) must not leave the
      // conversation short of its end.
      for (int ms : {100, 350, 800}) {
        QTimer::singleShot(ms, self, [self] {
          // Asked anew each time, so a reader who has scrolled up in the meantime is not pulled
          // back down.
          if (!self || !self->isVisible() || !self->isNearBottom()) return;
          QScrollBar* b = self->m_list->verticalScrollBar();
          b->setValue(b->maximum());
        });
      }
      return;
    }
    auto* animation = new QVariantAnimation(self);
    animation->setStartValue(bar->value());
    animation->setEndValue(bar->maximum());
    animation->setDuration(300);
    animation->setEasingCurve(Motion::easeOut());
    connect(animation, &QVariantAnimation::valueChanged, bar, [bar, animation](const QVariant& v) {
      // The end moves when rows arrive meanwhile.
      const double t = animation->currentTime() / 300.0;
      bar->setValue(t >= 1.0 ? bar->maximum() : v.toInt());
    });
    // Qt emits finished only when the animation reaches its end, so a glide cut short by stop()
    // does not jump to the bottom.
    connect(animation, &QVariantAnimation::finished, bar, [bar] { bar->setValue(bar->maximum()); });
    self->m_scroll = animation;
    Motion::run(animation, QAbstractAnimation::DeleteWhenStopped);
  });
}

void ChatPanel::send() {
  const QString text = m_composer->toPlainText().trimmed();
  // Text of nothing but spaces or line breaks is not sent and stays in the composer.
  if (text.isEmpty()) return;
  // Brings the user's own message into view even from far up, where renderMessages alone would not
  // follow.
  scrollToBottom(false);
  // Copied first, because setReplyTo below clears m_replyTo.
  const std::optional<ChatMessage> replyTo = m_replyTo;
  // Also shrinks the box back to one line, as clearing emits textChanged.
  m_composer->clear();
  setReplyTo(std::nullopt);
  // The composer is already empty by now and nothing waits for the answer; a post that was not
  // taken is reported through sendFailed.
  async::start(m_container.read(chatNotifierProvider).sendMessage(m_group.id, m_group, text, replyTo),
               QStringLiteral("Send message"));
}

// Starts and ends a reply: with no value the bar is hidden and its old texts stay behind unseen
// until the next reply overwrites them.
void ChatPanel::setReplyTo(std::optional<ChatMessage> message) {
  m_replyTo = std::move(message);
  m_replyBar->setVisible(m_replyTo.has_value());
  if (!m_replyTo) return;
  m_replyName->setText(m_replyTo->senderName);
  // Folds line breaks and runs of spaces, so a message of several lines fits the one-line preview.
  const QString preview = replyPreview(*m_replyTo).simplified();
  // 80 px are set aside for what stands beside the text: a panel 600 wide leaves 520. The floor of
  // 120 applies to a narrow one, where 150 would leave only 70.
  m_replyText->setText(m_replyText->fontMetrics().elidedText(preview, Qt::ElideRight, std::max(120, width() - 80)));
  m_replyText->setToolTip(preview);
}

QCoro::Task<void> ChatPanel::showAttachMenu() {
  QPointer self(this);
  // Read at each opening, so a role changed since the last time already counts.
  const GroupPermissions permissions = m_container.read(groupPermissionsProvider);
  // The leading :: selects the free function; the bare name would mean this method.
  QCoro::Task<QVariant> shown = ::showAttachMenu(this, attachMenuEntries(permissions, m_group.isGroup));
  const QVariant chosen = co_await std::move(shown);
  // Validity is tested, not the number: Image is 0 and a real choice, while a sheet closed without
  // one gives no value.
  if (!self || !chosen.isValid()) co_return;
  runAttachAction(AttachMenuEntry::Action(chosen.toInt()));
}

// Image starts the sending of a picture; each other action creates its screen and hands it to
// openPage, which takes charge of it.
void ChatPanel::runAttachAction(AttachMenuEntry::Action action) {
  using A = AttachMenuEntry::Action;
  auto& c = m_container;
  switch (action) {
    case A::Image: async::start(pickAndSendImage(), QStringLiteral("Send picture")); return;
    case A::History: openPage(QStringLiteral("Sales History"), new SalesHistoryScreen(c)); return;
    case A::Products: openPage(QStringLiteral("Products"), new ProductsScreen(c)); return;
    case A::Sales: openPage(QStringLiteral("Point of Sale"), new PosScreen(c)); return;
    case A::Stocks: openPage(QStringLiteral("Stock"), new StockScreen(c)); return;
    case A::Expenses: openPage(QStringLiteral("Expenses"), new ExpensesScreen(c)); return;
    case A::Customers: openPage(QStringLiteral("Customers"), new CustomersScreen(c)); return;
    case A::Reports: openPage(QStringLiteral("Reports"), new ReportsScreen(c)); return;
  }
}

void ChatPanel::openPage(const QString& title, QWidget* screen) {
  auto* page = new AttachedPage(title, screen);
  if (auto* nav = AppNavigator::of(this)) {
    async::start(nav->push(page, slideRoute()), QStringLiteral("Open page"));
  } else {
    // Without a navigator nobody takes the page, so it is deleted here together with the screen
    // inside it.
    delete page;
  }
}

// The chosen file arrives through a callback, so this coroutine ends without waiting for it. The
// callback may run after the panel has gone, hence `self`; an empty path sends nothing.
QCoro::Task<void> ChatPanel::pickAndSendImage() {
  QPointer self(this);
  imageupload::pick(this, QStringLiteral("Choose an image"), [self](QString path) {
    if (self && !path.isEmpty()) async::start(self->sendPicked(std::move(path)), QStringLiteral("Send picture"));
  });
  co_return;
}

// Asks for a caption, uploads the file, then posts the address the upload returned. Each step
// starts only when the one before has succeeded.
QCoro::Task<void> ChatPanel::sendPicked(QString path) {
  QPointer self(this);
  QCoro::Task<QVariant> asked = showTextPrompt(this, TextPrompt{.title = QStringLiteral("Add Caption"),
                                                                .confirmText = QStringLiteral("Send"),
                                                                .hint = QStringLiteral("Caption (optional)"),
                                                                .allowEmpty = true});
  const QVariant caption = co_await std::move(asked);
  // A dialog closed without "Send" gives no value and ends here; an empty caption is still a value
  // and goes on.
  if (!self || !caption.isValid()) co_return;
  // Kept in the coroutine's frame, so upload and post use the same id whatever happens to the
  // panel.
  const QString groupId = m_group.id;
  // Holds the exception of either step, so both are reported in one place at the end.
  std::exception_ptr failure;
  QCoro::Task<QString> uploading =
      imageupload::upload(m_container.read(apiServiceProvider), path, groupId, QStringLiteral("chat"));
  QString address;
  try {
    address = co_await std::move(uploading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) {
    // If the panel closed during the upload, the picture is not posted: m_container is a member
    // and can no longer be reached.
    if (!self) co_return;
    QCoro::Task<void> sending =
        m_container.read(chatNotifierProvider).sendImageMessage(caption.toString(), groupId, address);
    try {
      co_await std::move(sending);
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The panel may also have gone while the post was under way; there is then nowhere to show the
  // message.
  if (failure && self)
    SnackBar::show(this, friendlyError(failure, QStringLiteral("Could not send the image. Please try again.")),
                   SnackKind::Failure);
}

QCoro::Task<void> ChatPanel::openImage(QString messageId) {
  const std::optional<ChatMessage> m = shownMessage(messageId);
  // Nothing opens for a message that has left the list or carries no picture.
  if (!m || m->image.isEmpty()) co_return;
  QCoro::Task<void> shown = ImageViewer::show(this, m->image);
  co_await std::move(shown);
}

// Sizes the box to its text, between one line and kComposerLines. With a line spacing of 18, a
// document margin of 4 and 10 px of border and padding, two lines give 36 + 8 + 10 = 54 px, and
// nine lines stop at 90 + 8 + 10 = 108 px with a scroll bar.
void ChatPanel::fitComposer() {
  // Measured under the theme's sheet, whose font, border and padding the box takes.
  m_composer->ensurePolished();
  // The document of a QPlainTextEdit gives its height in lines, not pixels, and a wrapped line
  // counts as often as it wraps.
  const int lines = int(m_composer->document()->size().height());
  const int shown = std::clamp(lines, 1, kComposerLines);
  // What the frame takes up around the contents, found by subtraction so that it follows the
  // sheet.
  const int chrome = m_composer->height() - m_composer->contentsRect().height();
  const int margins = int(std::ceil(2 * m_composer->document()->documentMargin()));
  m_composer->setFixedHeight(shown * m_composer->fontMetrics().lineSpacing() + margins + chrome);
  // A bar only once the text runs past what the box shows.
  m_composer->setVerticalScrollBarPolicy(lines > kComposerLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Watches the composer for two things: a new style or font, which changes the height of a line,
// and the keys that send.
bool ChatPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_composer && (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange))
    fitComposer();
  if (watched == m_composer && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Key_Enter is the one on the number pad. With Shift held the event goes on to the box, which
    // starts a new line.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      send();
      // Consumes the key; otherwise the box would add a line break to the text just cleared.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}
