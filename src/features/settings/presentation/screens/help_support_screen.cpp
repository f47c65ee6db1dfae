/*
 * Builds the whole help page once in the constructor, from two fixed tables: contacts and
 * questions. Each contact becomes a tile whose click starts open() with its address, and each
 * question becomes a FaqTile that looks after its own expanded state. listCard() stacks either
 * kind of tile in a card with dividers. Nothing here listens to a provider; the container is used
 * only to fetch the link opener when a tile is clicked.
 */
#include "features/settings/presentation/screens/help_support_screen.h"

#include "core/services/link_platform.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"
#include "shared/widgets/painted_button.h"
#include "shared/widgets/ui.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>

// The privacy policy page also reads this constant, so a change here changes the contact text
// there too.
const QString HelpSupportScreen::kSupportEmail = QStringLiteral("support@varnok.app");
const QString HelpSupportScreen::kWebsite = QStringLiteral("https://varnok.app");
const QString HelpSupportScreen::kDesktopDownload = QStringLiteral("https://varnok.app/download-desktop.html");
const QString HelpSupportScreen::kStoreListing =
    QStringLiteral("https://play.google.com/store/apps/details?id=app.varnok");

namespace {

// Plain pointers to string literals keep the table constexpr; FaqTile turns them into QStrings
// with fromUtf8().
struct Faq {
  const char* question;
  const char* answer;
};

// The order here is the order on the page, and the position also gives each tile its object name,
// from faqTile_0 to faqTile_5. Inserting an entry in the middle renames the tiles after it.
constexpr Faq kFaqs[] = {
    {"What is Varnok?",
     "Varnok is a financial management system for businesses, SACCOs, chamas and cooperatives. It brings savings, "
     "loans, point of sale, inventory, messaging, transfers and analytics together in one platform."},
    {"Which platforms are supported?",
     "Varnok is available on Android and Windows. iOS is marked as coming soon on the official website."},
    {"How do I create a group?",
     "From messages or dashboard search, choose create group, enter the business/SACCO/chama name, select members, "
     "and create the group."},
    {"How do I add products and stock?",
     "Open the business group chat, use the pin/tools menu, go to Product Manager to add product profiles, then use "
     "Stock to add quantities and units."},
    {"How do I sell products?",
     "Open the group tools menu, choose Sell, select one or more products, enter the amount, choose cash or credit, "
     "then complete the sale."},
    {"How do savings, withdrawals, and transfers work?",
     "The website guide explains that deposits and withdrawals use secure prompts such as M-Pesa STK or OTP where "
     "applicable. Group transfers can be sent to savings, income, or group member accounts."},
};

// A question with its arrow; a tap shows or hides the answer under it. Each tile keeps
// its own state, so any number can be open at once.
class FaqTile : public PaintedButton {
 public:
  FaqTile(const Faq& faq, int index, QWidget* parent) : PaintedButton(parent) {
    setObjectName(QStringLiteral("faqTile_%1").arg(index));
    // The question is drawn by a child label and the button gets no text of its own here, so
    // assistive tools need the name set explicitly.
    setAccessibleName(QString::fromUtf8(faq.question));
    // Minimum makes the size hint the lower limit for the height, so the layout does not squeeze
    // the wrapped text but may still give the tile more room.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    auto* column = ui::column(ui::kGap, this);
    column->setContentsMargins(ui::margins(ui::kGapLarge, 14));
    auto* head = ui::row(ui::kGap);
    auto* question = ui::label(QString::fromUtf8(faq.question), ui::Text::Body, ui::Tone::Normal, this);
    question->setObjectName(QStringLiteral("faqQuestion"));
    question->setWordWrap(true);
    // Changing a copy of the label's font keeps its family and size and alters only the weight.
    QFont medium = question->font();
    medium.setWeight(QFont::DemiBold);
    question->setFont(medium);
    head->addWidget(question, 1);
    m_arrow = new QLabel(this);
    m_arrow->setObjectName(QStringLiteral("faqArrow"));
    m_arrow->setFixedSize(20, 20);
    head->addWidget(m_arrow, 0, Qt::AlignTop);
    column->addLayout(head);
    m_answer = ui::label(QString::fromUtf8(faq.answer), ui::Text::Body, ui::Tone::Muted, this);
    m_answer->setObjectName(QStringLiteral("faqAnswer"));
    m_answer->setWordWrap(true);
    column->addWidget(m_answer);
    connect(this, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    // Has to come last, since setExpanded() uses m_arrow and m_answer. Although m_expanded already
    // starts as false, this call is what hides the answer and gives the arrow its first picture.
    setExpanded(false);
  }

  // The single place where the expanded state changes, which keeps the flag, the answer's
  // visibility and the arrow in step. The state and the arrow's code point are also set as dynamic
  // properties, because a pixmap alone does not tell which glyph it shows.
  void setExpanded(bool expanded) {
    m_expanded = expanded;
    setProperty("expanded", expanded);
    m_answer->setVisible(expanded);
    const char32_t arrow = expanded ? LineIcon::ArrowUp2 : LineIcon::ArrowDown2;
    m_arrow->setProperty("glyph", static_cast<uint>(arrow));
    // Drawn anew on every call, with the theme colour and screen scale in force at that moment.
    m_arrow->setPixmap(AppIcons::line(arrow).pixmap(20, AppTheme::current().colors().mutedText, devicePixelRatioF()));
  }

 protected:
  // Paints just the highlight behind the labels, which draw themselves. An idle tile paints
  // nothing, so the card shows through; a pressed one gets the stronger tint, and hover or
  // keyboard focus the weaker one.
  void paintEvent(QPaintEvent*) override {
    if (!underMouse() && !isDown() && !hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::withAlpha(AppTheme::current().colors().primary, isDown() ? 0.14 : 0.06));
    // Inset by 2 at the sides and 1 at top and bottom: a 400 by 50 tile gets a 396 by 48
    // highlight, which leaves a gap to the card's edge and the dividers.
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 12, 12);
  }

 private:
  bool m_expanded = false;
  QLabel* m_arrow;
  QLabel* m_answer;
};

// Entries are created with the screen as parent and move under the card when its layout takes
// them, so the card then owns them. The vector only carries the pointers and may go out of scope
// afterwards.
QFrame* listCard(const QString& objectName, const std::vector<QWidget*>& entries, QWidget* parent) {
  auto* card = settingsui::card(objectName, parent);
  auto* column = ui::column(0, card);
  column->setContentsMargins(ui::margins(0, ui::kGapSmall));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // A divider goes before each entry except the first, so four entries get three dividers and an
    // empty list gets none.
    if (i > 0) column->addWidget(settingsui::divider(card));
    column->addWidget(entries[i]);
  }
  return card;
}

}  // namespace

HelpSupportScreen::HelpSupportScreen(state::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
  setObjectName(QStringLiteral("helpSupportScreen"));
  auto* column = settingsui::page(this, QStringLiteral("Help & Support"), QStringLiteral("helpSupportBody"));

  auto* intro = settingsui::card(QStringLiteral("helpIntroCard"), this);
  auto* introColumn = settingsui::cardColumn(intro, ui::kGap);
  // Replaces the margins cardColumn() set, giving the intro more room than the other cards.
  introColumn->setContentsMargins(ui::margins(ui::kGapXLarge, ui::kGapSection));
  introColumn->addWidget(settingsui::iconAvatar(AppIcons::line(LineIcon::MessageQuestion), 72, intro), 0,
                         Qt::AlignHCenter);
  auto* needHelp = ui::label(QStringLiteral("Need Help?"), ui::Text::Title, ui::Tone::Normal, intro);
  needHelp->setAlignment(Qt::AlignCenter);
  introColumn->addWidget(needHelp);
  auto* pitch = ui::label(QStringLiteral("Support for Varnok on Android & Windows — built for businesses, SACCOs, "
                                         "chamas, and cooperatives across Africa."),
                          ui::Text::Body, ui::Tone::Muted, intro);
  pitch->setAlignment(Qt::AlignCenter);
  pitch->setWordWrap(true);
  introColumn->addWidget(pitch);
  column->addWidget(intro);

  column->addWidget(settingsui::heading(QStringLiteral("Contact Us"), this));
  struct Contact {
    char32_t icon;
    QString title;
    QString subtitle;
    QString name;
    QString address;
  };
  const Contact contacts[] = {
      {LineIcon::Sms, QStringLiteral("Email Support"), kSupportEmail, QStringLiteral("emailSupportTile"),
       QStringLiteral("mailto:") + kSupportEmail + QStringLiteral("?subject=Varnok Support")},
      {LineIcon::Global, QStringLiteral("Official Website"), kWebsite, QStringLiteral("websiteTile"), kWebsite},
      {LineIcon::Monitor, QStringLiteral("Download for Windows"), QStringLiteral("Get the desktop installer"),
       QStringLiteral("downloadWindowsTile"), kDesktopDownload},
      {LineIcon::Mobile, QStringLiteral("Download from Play Store"), QStringLiteral("Android app listing"),
       QStringLiteral("playStoreTile"), kStoreListing},
  };
  std::vector<QWidget*> contactTiles;
  for (const Contact& contact : contacts) {
    auto* tile = new SettingsTile(AppIcons::line(contact.icon), contact.title, contact.subtitle, contact.name, this);
    // Copied for the lambda: the contacts array is gone once the constructor returns, long before
    // a click can come.
    const QString address = contact.address;
    connect(tile, &QAbstractButton::clicked, this,
            [this, address] { async::start(open(address), QStringLiteral("Open link")); });
    contactTiles.push_back(tile);
  }
  column->addWidget(listCard(QStringLiteral("contactCard"), contactTiles, this));

  column->addWidget(settingsui::heading(QStringLiteral("Frequently Asked Questions"), this));
  std::vector<QWidget*> faqTiles;
  int index = 0;
  for (const Faq& faq : kFaqs) faqTiles.push_back(new FaqTile(faq, index++, this));
  column->addWidget(listCard(QStringLiteral("faqCard"), faqTiles, this));
  column->addStretch(1);
}

// The address is taken by value, so the coroutine holds its own copy while suspended, even if the
// tile and its lambda are destroyed meanwhile.
QCoro::Task<void> HelpSupportScreen::open(QString address) {
  // What the system answers is not reported: a link it cannot open leaves the page as it was.
  LinkOpener* links = m_container.read(linkOpenerProvider);
  // QUrl parses in tolerant mode by default, so the space in the mail subject is accepted and
  // encoded. No QPointer guard is needed, as nothing of the screen is touched after this await.
  co_await links->open(QUrl(address));
}
