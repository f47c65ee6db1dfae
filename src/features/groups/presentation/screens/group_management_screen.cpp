/*
 * Builds and runs the page of the active group. The constructor creates the widgets once, and
 * render() then fills them from the provider's state plus two local values, the busy flag and the
 * error message. User actions run as coroutines: adding and removing ask in a dialog first, then a
 * request goes through the group notifier and its result ends in a snack bar or the banner. The
 * page can be destroyed while a coroutine waits, so each one checks a QPointer to it before
 * touching it again.
 */
#include "features/groups/presentation/screens/group_management_screen.h"

#include "core/providers/group_provider.h"
#include "core/services/api_errors.h"
#include "core/services/refusal_status.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/attempt.h"
#include "core/utils/friendly_error.h"
#include "core/utils/log.h"
#include "features/groups/presentation/widgets/elided_label.h"
#include "features/groups/presentation/widgets/group_avatar.h"
#include "features/groups/presentation/widgets/group_members_list.h"
#include "features/groups/presentation/widgets/group_settings_form.h"
#include "features/groups/presentation/widgets/pill_label.h"
#include "shared/widgets/alert_dialog.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/busy_indicator.h"
#include "shared/widgets/snack_bar.h"
#include "shared/widgets/staged_build.h"
#include "shared/widgets/tinted_box.h"
#include "shared/widgets/ui.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace {

// The widest the page's column gets, in pixels; in a wider window the rest becomes space beside
// it.
constexpr int kContentMaxWidth = 880;

// The blue card at the top of the page; it paints its own gradient.
class GroupHeaderCard : public QFrame {
 public:
  explicit GroupHeaderCard(QWidget* parent) : QFrame(parent) { setObjectName(QStringLiteral("groupHeaderCard")); }

 protected:
  // The gradient is computed from the current rectangle at each paint, so it runs corner to corner
  // at whatever size the layout gives the card. With no pen set, the rounded edge has no outline.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppColors::brandBlue);
    gradient.setColorAt(1, AppColors::brandBlueDeep);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(rect()), 20, 20);
  }
};

// Text on the blue card: white, at the given size and weight.
QLabel* onBlue(const QString& text, int pixelSize, QFont::Weight weight, qreal alpha, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // Group names are typed by people. Left to detect the format itself, a QLabel could take a name
  // such as "<b>Shop</b>" for markup instead of showing it as written.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(pixelSize);
  font.setWeight(weight);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, AppColors::withAlpha(AppColors::white, alpha));
  label->setPalette(palette);
  return label;
}

// Only a count of exactly one is singular: 1 gives "1 member", 0 gives "0 members" and 3 gives "3
// members".
QString memberCountText(qsizetype count) {
  return QString::number(count) + QStringLiteral(" member") + (count == 1 ? QString() : QStringLiteral("s"));
}

// A section's title with an optional count and an optional action at the right.
QHBoxLayout* sectionHeader(const QString& title, QLabel* count, QWidget* action, QWidget* parent) {
  // Both `count` and `action` may be null, as for the settings section, which has only a title.
  // The stretch between them keeps the action at the right edge.
  auto* row = ui::row(ui::kGap);
  row->setContentsMargins(ui::kGapSmall, 0, 0, 0);
  row->addWidget(ui::label(title, ui::Text::Subtitle, ui::Tone::Normal, parent));
  if (count) row->addWidget(count);
  row->addStretch(1);
  if (action) row->addWidget(action);
  return row;
}

// "Add Member": one e-mail field, "Cancel" and "Add". Add closes with what was typed
// (blank too: the page decides); anything else closes with no value.
class AddMemberDialog : public QFrame {
 public:
  AddMemberDialog() {
    setObjectName(QStringLiteral("addMemberDialog"));
    setMinimumWidth(280);
    setMaximumWidth(460);
    auto* column = ui::column(0, this);
    column->setContentsMargins(ui::kGapSection, ui::kGapSection, ui::kGapSection, ui::kGapXLarge);
    auto* heading = ui::label(QStringLiteral("Add Member"), ui::Text::Title, ui::Tone::Normal, this);
    column->addWidget(heading);
    column->addSpacing(ui::kGapLarge);
    column->addWidget(ui::label(QStringLiteral("Member Email"), ui::Text::Caption, ui::Tone::Muted, this));
    column->addSpacing(6);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("memberEmailField"));
    m_field->setAccessibleName(QStringLiteral("Member Email"));
    m_field->setPlaceholderText(QStringLiteral("Member Email"));
    m_field->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_field->addAction(AppIcons::line(LineIcon::Sms).icon(), QLineEdit::LeadingPosition);
    column->addWidget(m_field);
    column->addSpacing(ui::kGapSection);
    auto* row = ui::row(ui::kGap);
    row->addStretch(1);
    auto* cancel = ui::button(QStringLiteral("Cancel"), ui::Button::Text, QStringLiteral("addMemberCancel"), this);
    auto* add = ui::button(QStringLiteral("Add"), ui::Button::Primary, QStringLiteral("addMemberConfirm"), this);
    row->addWidget(cancel);
    row->addWidget(add);
    column->addLayout(row);
    // Closing without a value leaves the awaited QVariant invalid, which is how addMember() tells
    // a cancelled dialog from a blank address.
    connect(cancel, &QPushButton::clicked, this, [this] { BarrierDialog::close(this); });
    connect(add, &QPushButton::clicked, this, [this] { BarrierDialog::close(this, m_field->text()); });
  }

  // The height is worked out for a width of 400, so text that wraps gets the lines it needs there.
  // That width lies between the minimum of 280 and the maximum of 460 set in the constructor.
  [[nodiscard]] QSize sizeHint() const override {
    constexpr int kWidth = 400;
    QLayout* l = layout();
    return {kWidth, l->hasHeightForWidth() ? l->totalHeightForWidth(kWidth) : l->sizeHint().height()};
  }

 protected:
  // The surface colour is read at each paint and not stored, so a repaint after a theme change
  // uses the new one.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::current().colors().surface);
    painter.drawRoundedRect(QRectF(rect()), 24, 24);
  }
  void showEvent(QShowEvent* event) override {
    QFrame::showEvent(event);
    // The focus is set on the next pass of the event loop, once showing has finished. With the
    // field as the timer's context object, the call is dropped if the field is destroyed before
    // then.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
  }

 private:
  QLineEdit* m_field;
};

// The "message" of a refusal's body; "Failed to add member" when it holds none. A body
// that is not a JSON object, or a message that is not text, throws.
// The form's save, through a page that may be gone by then.
QCoro::Task<void> saveThrough(QPointer<GroupManagementScreen> page, QString groupId, GroupSettings settings) {
  // A page that is already gone ends the save quietly: nothing is sent and the form gets no
  // exception.
  if (!page) co_return;
  QCoro::Task<void> saved = page->saveSettings(std::move(groupId), std::move(settings));
  co_await std::move(saved);
}

// Takes the text to show from the service's own answer: {"message": "Unknown user"} gives "Unknown
// user" and {} gives the default. What this throws is caught in addMember(), which then shows its
// general message instead.
QString refusalMessage(const ApiRefusal& refusal) {
  const Json body = json::parse(refusal.body().toUtf8());
  if (!body.is_object()) throw TypeError("the refusal is not an object");
  const auto message = body.find("message");
  if (message == body.end() || message->is_null()) return QStringLiteral("Failed to add member");
  if (!message->is_string()) throw TypeError("the refusal's message is not text");
  return json::toQString(*message);
}

}  // namespace

// Only the layout is made here; names, counts and visibility come from render(). `m_formDue` is
// set before any widget exists, so with AtOnce the first render() for an admin can already make
// the form.
GroupManagementScreen::GroupManagementScreen(state::ProviderContainer& container, Build build, QWidget* parent)
    : QWidget(parent), m_container(container), m_formDue(build == Build::AtOnce) {
  setObjectName(QStringLiteral("groupManagementScreen"));
  setAttribute(Qt::WA_StyledBackground, true);
  auto* outer = ui::column(0, this);
  // Two pages share the stack, the "No active group" text and the real content; render() picks one
  // by whether a group is active.
  m_pages = new QStackedWidget(this);
  outer->addWidget(m_pages);

  m_noGroup = new QWidget(m_pages);
  auto* noGroupColumn = ui::column(0, m_noGroup);
  auto* noGroup = ui::label(QStringLiteral("No active group"), ui::Text::Body, ui::Tone::Normal, m_noGroup);
  noGroup->setObjectName(QStringLiteral("noActiveGroupText"));
  noGroup->setAlignment(Qt::AlignCenter);
  noGroupColumn->addWidget(noGroup);
  m_pages->addWidget(m_noGroup);

  m_content = new QWidget(m_pages);
  auto* page = ui::column(0, m_content);
  m_pages->addWidget(m_content);

  // App bar: the group's name and, while a change is out, a small spinner.
  auto* bar = new QFrame(m_content);
  bar->setObjectName(QStringLiteral("groupAppBar"));
  bar->setProperty("surface", true);
  auto* barRow = ui::row(ui::kGap, bar);
  barRow->setContentsMargins(ui::margins(ui::kGapLarge, 14));
  m_title = new ElidedLabel(bar);
  m_title->setProperty("role", QStringLiteral("title"));
  m_title->setObjectName(QStringLiteral("groupAppBarTitle"));
  barRow->addWidget(m_title, 1);
  m_spinner = new BusyIndicator(20, {}, 2.5, bar);
  m_spinner->setObjectName(QStringLiteral("groupBusySpinner"));
  m_spinner->hide();
  barRow->addWidget(m_spinner);
  page->addWidget(bar);

  auto* scroll = new QScrollArea(m_content);
  scroll->setObjectName(QStringLiteral("groupScroll"));
  // The scrolled widget takes the viewport's width, so long names wrap and the page scrolls only
  // up and down.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* viewport = new QWidget(scroll);
  viewport->setObjectName(QStringLiteral("groupScrollBody"));
  auto* centring = ui::row(0, viewport);
  centring->setContentsMargins(ui::kGapLarge, ui::kGapLarge, ui::kGapLarge, ui::kGapPage);
  auto* body = new QWidget(viewport);
  body->setMaximumWidth(kContentMaxWidth);
  centring->addWidget(body);
  auto* column = ui::column(ui::kGapLarge, body);
  column->setAlignment(Qt::AlignTop);
  scroll->setWidget(viewport);
  page->addWidget(scroll, 1);

  // The failure banner.
  auto* banner = new TintedBox(AppColors::red, body);
  banner->setObjectName(QStringLiteral("groupErrorBanner"));
  banner->setBordered(true);
  auto* bannerRow = ui::row(ui::kGap, banner);
  bannerRow->setContentsMargins(14, 10, 6, 10);
  auto* errorIcon = new QLabel(banner);
  errorIcon->setPixmap(
      AppIcons::material(QStringLiteral("error_outline")).pixmap(22, AppColors::red, devicePixelRatioF()));
  bannerRow->addWidget(errorIcon, 0, Qt::AlignTop);
  m_bannerText = ui::label(QString(), ui::Text::Body, ui::Tone::Error, banner);
  m_bannerText->setObjectName(QStringLiteral("groupErrorText"));
  m_bannerText->setWordWrap(true);
  bannerRow->addWidget(m_bannerText, 1);
  auto* closeBanner = ui::iconButton(AppIcons::material(QStringLiteral("close")), QStringLiteral("Close"),
                                     QStringLiteral("closeErrorButton"), 18, banner);
  closeBanner->setIcon(AppIcons::material(QStringLiteral("close")).icon(AppColors::red));
  bannerRow->addWidget(closeBanner, 0, Qt::AlignTop);
  // The banner's visibility follows `m_errorMessage`, so the message is cleared and the page
  // redrawn; hiding the widget alone would bring the banner back at the next render().
  connect(closeBanner, &QToolButton::clicked, this, [this] {
    m_errorMessage.reset();
    render();
  });
  m_banner = banner;
  column->addWidget(banner);

  // The group's card.
  auto* header = new GroupHeaderCard(body);
  auto* headerRow = ui::row(ui::kGapLarge, header);
  headerRow->setContentsMargins(ui::margins(ui::kGapXLarge));
  m_groupAvatar = new GroupAvatar(64, AppColors::white, header);
  m_groupAvatar->setObjectName(QStringLiteral("groupAvatar"));
  m_groupAvatar->setColors(AppColors::withAlpha(AppColors::white, 0.2), AppColors::white);
  m_groupAvatar->setFallbackGlyph(AppIcons::line(LineIcon::Shop));
  headerRow->addWidget(m_groupAvatar, 0, Qt::AlignVCenter);
  auto* headerText = ui::column(ui::kGapSmall);
  // Created empty; render() sets the name and the member count.
  m_groupName = onBlue(QString(), 22, QFont::ExtraBold, 1.0, header);
  m_groupName->setObjectName(QStringLiteral("groupName"));
  m_groupName->setWordWrap(true);
  m_groupMemberCount = onBlue(QString(), 14, QFont::Medium, 0.85, header);
  m_groupMemberCount->setObjectName(QStringLiteral("groupMemberCount"));
  auto* badge =
      new PillLabel(QStringLiteral("BUSINESS"), AppColors::white, AppColors::withAlpha(AppColors::white, 0.2), header);
  badge->setObjectName(QStringLiteral("groupKindBadge"));
  headerText->addWidget(m_groupName);
  headerText->addWidget(m_groupMemberCount);
  headerText->addSpacing(ui::kGapTiny);
  headerText->addWidget(badge, 0, Qt::AlignLeft);
  headerRow->addLayout(headerText, 1);
  column->addWidget(header);

  // Members.
  m_memberCount =
      new PillLabel(QString(), AppColors::brandBlue, AppColors::withAlpha(AppColors::brandBlue, 0.12), body);
  m_memberCount->setObjectName(QStringLiteral("membersCount"));
  m_addMember = ui::button(QStringLiteral("Add Member"), ui::Button::Text, QStringLiteral("addMemberButton"), body);
  m_addMember->setIcon(AppIcons::material(QStringLiteral("person_add")).icon(AppColors::brandBlue));
  // A click handler cannot wait for a coroutine, so the task is handed to async::start() together
  // with a name for the action. Removing a member and changing a role start the same way.
  connect(m_addMember, &QPushButton::clicked, this,
          [this] { async::start(addMember(), QStringLiteral("Add member")); });
  column->addSpacing(ui::kGapSmall);
  column->addLayout(sectionHeader(QStringLiteral("Members"), m_memberCount, m_addMember, body));
  m_members = new GroupMembersList(body);
  connect(m_members, &GroupMembersList::removeRequested, this, [this](const QString& id, const QString& name) {
    async::start(removeMember(id, name), QStringLiteral("Remove member"));
  });
  connect(m_members, &GroupMembersList::roleChosen, this, [this](const QString& id, const QString& role) {
    async::start(changeRole(id, role), QStringLiteral("Change role"));
  });
  column->addWidget(m_members);

  // The admin's settings; the form itself is made when the user is the admin.
  m_settingsSection = new QWidget(body);
  // The section holds the heading from the start but stays out of sight until there is a form to
  // go with it; render() decides.
  m_settingsSection->setObjectName(QStringLiteral("groupSettingsSection"));
  auto* settingsColumn = ui::column(ui::kGapLarge, m_settingsSection);
  settingsColumn->setContentsMargins(0, ui::kGapSmall, 0, 0);
  settingsColumn->addLayout(sectionHeader(QStringLiteral("Group Settings"), nullptr, nullptr, m_settingsSection));
  column->addWidget(m_settingsSection);

  // Subscribed after the widgets are built, because render() uses nearly all of them without a
  // null check. Code that adds a widget render() touches must create it above this line.
  m_groups = m_container.listen(groupProvider, [this](GroupNotifier&) { render(); });
  if (m_formDue) return;
  // Whoever shows the page (the shell's content host, a test) waits for it to be whole;
  // a page left before these turns needs no form. The first turn makes nothing: it ends
  // with the frame the tap changed painted (the tab strip, the last screen's picture
  // held over this page), which would otherwise be the page's first whole paint, in the
  // form's turn.
  auto* staged = new StagedBuild(this);
  staged->then([] {});
  staged->then([this] {
    // Until this flag is set, render() leaves the form out even for an admin. The call that
    // follows makes it only if there is still an active group and the user is its admin.
    m_formDue = true;
    render();
  });
}

GroupManagementScreen::~GroupManagementScreen() = default;

// Redraws everything from the current state and can run at any time, any number of times: on a
// provider change, after an error, or to undo a choice shown in a control. Without an active group
// it stops early and leaves the content widgets as they were, hidden behind the other page.
void GroupManagementScreen::render() {
  GroupNotifier& groups = m_container.read(groupProvider);
  const std::shared_ptr<const BusinessGroup> group = groups.state().activeGroup;
  if (!group) {
    m_pages->setCurrentWidget(m_noGroup);
    // The form belongs to a group, so it goes when there is none; a group that becomes active
    // later gets a new one.
    dropForm();
    return;
  }
  m_pages->setCurrentWidget(m_content);
  const bool admin = groups.isActiveGroupAdmin();

  m_title->setFullText(group->name);
  m_spinner->setVisible(m_busy);
  m_banner->setVisible(m_errorMessage.has_value());
  // The text is emptied along with hiding the banner, so no old message lingers in the label.
  m_bannerText->setText(m_errorMessage.value_or(QString()));

  m_groupAvatar->setPicture(group->image);
  m_groupName->setText(group->name);
  m_groupMemberCount->setText(memberCountText(group->groupMembers.size()));

  m_memberCount->setText(QString::number(group->groupMembers.size()));
  m_memberCount->adjustSize();
  m_addMember->setVisible(admin);
  m_members->setGroup(*group, admin);

  // Three cases, in this order: a user who is not admin loses the form, an existing form is given
  // the new group data in place, and a missing one is made once its turn has come. An admin whose
  // turn has not come gets nothing yet.
  if (!admin) {
    dropForm();
  } else if (m_form) {
    m_form->setGroup(*group);
  } else if (m_formDue) {
    // The form's save callback holds a guarded pointer and not `this`, because a save may be
    // started or resumed when the page no longer exists. saveThrough() makes the check.
    QPointer<GroupManagementScreen> self(this);
    m_form = new GroupSettingsForm(
        m_container, *group,
        [self](QString groupId, GroupSettings settings) {
          return saveThrough(self, std::move(groupId), std::move(settings));
        },
        m_settingsSection);
    m_settingsSection->layout()->addWidget(m_form);
  }
  // Its heading comes with the form, not a turn before it.
  m_settingsSection->setVisible(admin && m_form);
}

// Takes the form off the page in a way that allows render() to make another at once. Calling it
// with no form does nothing.
void GroupManagementScreen::dropForm() {
  if (!m_form) return;
  // Later, not now: this may run inside a save that the form itself started.
  m_form->hide();
  // The form lives until control returns to the event loop, so it is hidden first and the pointer
  // cleared after: from here on render() and settingsForm() treat it as gone.
  m_form->deleteLater();
  m_form = nullptr;
}

// Updates the spinner directly, without a full render(). The flag is kept as well, since render()
// sets the spinner from it and may run while a request is out.
void GroupManagementScreen::setBusy(bool busy) {
  m_busy = busy;
  m_spinner->setVisible(busy);
}

// Replaces any earlier message. Drawing goes through render(), so the banner's text and visibility
// are set in one place.
void GroupManagementScreen::showError(const QString& message) {
  m_errorMessage = message;
  render();
}

// The group is taken before the dialog opens, so the member is added to the group the user saw
// then, even if another becomes active meanwhile. The shared pointer keeps that group alive across
// the waits.
QCoro::Task<void> GroupManagementScreen::addMember() {
  const std::shared_ptr<const BusinessGroup> group = m_container.read(activeGroupProvider);
  if (!group) co_return;
  QPointer<GroupManagementScreen> self(this);
  QCoro::Task<QVariant> asked = showBarrierDialog(this, new AddMemberDialog, true);
  const QVariant answer = co_await std::move(asked);
  // The page may have been destroyed while the dialog was open, so `self` is tested before any
  // member is used. An invalid answer means the dialog was closed without "Add".
  if (!self || !answer.isValid()) co_return;
  // The address is trimmed, and a blank one such as "   " ends here without a request or a
  // message.
  const QString email = answer.toString().trimmed();
  if (email.isEmpty()) co_return;

  setBusy(true);
  std::exception_ptr failure;
  std::optional<ApiRefusal> refusal;
  QCoro::Task<void> sent = m_container.read(groupProvider).addMember(group->id, email);
  // Results are only recorded here and acted on after the `self` check below, because showing
  // anything needs the page. A refusal is kept apart from other failures, since its body may hold
  // a message meant for the user.
  try {
    co_await std::move(sent);
  } catch (const ApiRefusal& refused) {
    refusal = refused;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (refusal) {
    // A refusal whose body cannot be read turns into an ordinary failure, so the block below logs
    // it and shows the general text.
    try {
      showError(refusalMessage(*refusal));
    } catch (...) {
      failure = std::current_exception();
    }
  } else if (!failure) {
    SnackBar::show(this, QStringLiteral("Member added successfully"), SnackKind::Success);
  }
  if (failure) {
    devlog::write(QStringLiteral("Add member error: ") + async::describe(failure));
    showError(friendlyError(failure, QStringLiteral("Could not add the member. Please try again.")));
  }
  // Reached on success and on reported failure alike; the early return above skips it only when
  // there is no page left to update.
  setBusy(false);
}

// The id and name are taken by value: the coroutine outlives the signal that started it, and both
// are used after waits.
QCoro::Task<void> GroupManagementScreen::removeMember(QString memberId, QString name) {
  const std::shared_ptr<const BusinessGroup> group = m_container.read(activeGroupProvider);
  if (!group) co_return;
  QPointer<GroupManagementScreen> self(this);
  QCoro::Task<QVariant> asked = showAlertDialog(
      this, QStringLiteral("Remove Member"),
      QStringLiteral("Remove ") + name + QStringLiteral(" from \"") + group->name + QStringLiteral("\"?"),
      {{QStringLiteral("Cancel"), false}, {QStringLiteral("Remove"), true, AlertAction::Style::Destructive}});
  const QVariant answer = co_await std::move(asked);
  // "Remove" answers true and "Cancel" false. An invalid answer also converts to false, so only an
  // explicit confirmation goes on to the request.
  if (!self || !answer.toBool()) co_return;

  setBusy(true);
  QCoro::Task<void> sent = m_container.read(groupProvider).removeMember(group->id, memberId);
  // attempt() turns an exception into a value, so one chain of conditions after the `self` check
  // can cover refusal, other failure and success.
  const async::Outcome<void> removed = co_await async::attempt(std::move(sent));
  if (!self) co_return;
  // A refusal by the service gets a fixed text and is not logged here. Other failures, such as a
  // lost connection, are logged and explained through friendlyError().
  if (refusalStatus(removed.failure())) {
    showError(QStringLiteral("Failed to remove member"));
  } else if (!removed.ok()) {
    async::logFailure(QStringLiteral("Remove member error: "), removed.failure());
    showError(friendlyError(removed.failure(), QStringLiteral("Could not remove the member. Please try again.")));
  } else {
    SnackBar::show(this, name + QStringLiteral(" removed"), SnackKind::Success);
  }
  setBusy(false);
}

// Shows no spinner, banner or snack bar, and the returned bool is dropped on purpose: redrawing
// from the state gives the right role whether or not the change was accepted.
QCoro::Task<void> GroupManagementScreen::changeRole(QString memberId, QString role) {
  QPointer<GroupManagementScreen> self(this);
  QCoro::Task<bool> assigned = m_container.read(groupProvider).assignRole(std::move(memberId), std::move(role));
  (void)co_await std::move(assigned);
  // A refused change leaves the state as it was: put the drop-down back on it.
  if (self) render();
}

// The id comes from the form and says which group is written. The check below asks only that some
// group is active, not that it is the same one.
QCoro::Task<void> GroupManagementScreen::saveSettings(QString groupId, GroupSettings settings) {
  if (!m_container.read(activeGroupProvider)) co_return;
  QPointer<GroupManagementScreen> self(this);
  setBusy(true);
  QCoro::Task<void> sent = m_container.read(groupProvider).saveSettings(std::move(groupId), std::move(settings));
  // While this waits, a state change can make render() drop the form that started the save. The
  // coroutine itself uses only the page afterwards, and checks it first.
  const async::Outcome<void> saved = co_await async::attempt(std::move(sent));
  if (!self) co_return;
  // Reported as in removeMember(): fixed text for a refusal, a logged and explained message for
  // other failures, a snack bar on success.
  if (refusalStatus(saved.failure())) {
    showError(QStringLiteral("Failed to save settings"));
  } else if (!saved.ok()) {
    async::logFailure(QStringLiteral("Save settings error: "), saved.failure());
    showError(friendlyError(saved.failure(), QStringLiteral("Could not save the settings. Please try again.")));
  } else {
    SnackBar::show(this, QStringLiteral("Settings saved"), SnackKind::Success);
  }
  setBusy(false);
}
