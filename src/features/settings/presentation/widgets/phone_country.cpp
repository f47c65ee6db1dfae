/*
 * Converts phone numbers between their stored form and what a profile form shows, and lets the
 * user pick the country. Two tables serve different directions: the long one feeds countries() and
 * through it the picker, the short one answers isoFromDial(). The picker keeps an ISO code in each
 * row; filter() looks the country up by it, and choosing a row closes the dialog with it, which
 * choose() returns to its caller.
 */
#include "features/settings/presentation/widgets/phone_country.h"

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "shared/widgets/barrier_dialog.h"
#include "shared/widgets/ui.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace phonecountry {

namespace {

// ISO code and dial digits; the English names come from the locale database.
constexpr std::pair<const char*, const char*> kDialCodes[] = {
    {"KE", "254"}, {"UG", "256"}, {"TZ", "255"}, {"RW", "250"}, {"BI", "257"}, {"SS", "211"}, {"ET", "251"},
    {"SO", "252"}, {"DJ", "253"}, {"ER", "291"}, {"SD", "249"}, {"EG", "20"},  {"LY", "218"}, {"TN", "216"},
    {"DZ", "213"}, {"MA", "212"}, {"NG", "234"}, {"GH", "233"}, {"CI", "225"}, {"SN", "221"}, {"CM", "237"},
    {"ZA", "27"},  {"ZM", "260"}, {"ZW", "263"}, {"MW", "265"}, {"MZ", "258"}, {"BW", "267"}, {"NA", "264"},
    {"AO", "244"}, {"CD", "243"}, {"CG", "242"}, {"GA", "241"}, {"MG", "261"}, {"MU", "230"}, {"LS", "266"},
    {"SZ", "268"}, {"BJ", "229"}, {"TG", "228"}, {"BF", "226"}, {"ML", "223"}, {"NE", "227"}, {"LR", "231"},
    {"SL", "232"}, {"GN", "224"}, {"GM", "220"}, {"US", "1"},   {"CA", "1"},   {"GB", "44"},  {"IE", "353"},
    {"FR", "33"},  {"DE", "49"},  {"IT", "39"},  {"ES", "34"},  {"PT", "351"}, {"NL", "31"},  {"BE", "32"},
    {"CH", "41"},  {"SE", "46"},  {"NO", "47"},  {"DK", "45"},  {"FI", "358"}, {"PL", "48"},  {"TR", "90"},
    {"AE", "971"}, {"SA", "966"}, {"QA", "974"}, {"KW", "965"}, {"OM", "968"}, {"BH", "973"}, {"IL", "972"},
    {"JO", "962"}, {"LB", "961"}, {"IN", "91"},  {"PK", "92"},  {"BD", "880"}, {"LK", "94"},  {"NP", "977"},
    {"CN", "86"},  {"JP", "81"},  {"KR", "82"},  {"HK", "852"}, {"SG", "65"},  {"MY", "60"},  {"ID", "62"},
    {"TH", "66"},  {"VN", "84"},  {"PH", "63"},  {"AU", "61"},  {"NZ", "64"},  {"BR", "55"},  {"MX", "52"},
    {"AR", "54"},  {"CL", "56"},  {"CO", "57"},  {"PE", "51"},
};

// The dial codes a stored profile is read back with, and the country each stands for.
constexpr std::pair<const char*, const char*> kProfileDialCodes[] = {
    {"254", "KE"}, {"1", "US"},   {"44", "GB"}, {"234", "NG"}, {"250", "RW"},
    {"255", "TZ"}, {"256", "UG"}, {"27", "ZA"}, {"91", "IN"},  {"971", "AE"},
};

// A code the locale database does not know maps to AnyTerritory, and the code itself then serves
// as the name, so no row is left blank.
QString englishName(const QString& iso) {
  const QLocale::Territory territory = QLocale::codeToTerritory(iso);
  return territory == QLocale::AnyTerritory ? iso : QLocale::territoryToString(territory);
}

}  // namespace

// Built at the first call and kept until the program ends, so the reference stays valid.
const QList<Country>& countries() {
  static const QList<Country> all = [] {
    QList<Country> list;
    for (const auto& [iso, dial] : kDialCodes)
      list.append({QString::fromLatin1(iso), QString::fromLatin1(dial), englishName(QString::fromLatin1(iso))});
    // The names are English, but their order follows the collation rules of the user's locale.
    std::sort(list.begin(), list.end(),
              [](const Country& a, const Country& b) { return a.name.localeAwareCompare(b.name) < 0; });
    return list;
  }();
  return all;
}

// The match is case-sensitive and expects upper case as in the table: "KE" is found, "ke" is not.
std::optional<Country> byIso(const QString& iso) {
  for (const Country& c : countries())
    if (c.iso == iso) return c;
  return std::nullopt;
}

// Where countries share a code the short table decides: "+1" becomes "1" and gives "US", although
// Canada is listed with 1 as well.
QString isoFromDial(const QString& dialCode) {
  QString digits = dialCode;
  digits.remove(u'+');
  for (const auto& [dial, iso] : kProfileDialCodes)
    if (digits == QLatin1String(dial)) return QString::fromLatin1(iso);
  return QStringLiteral("KE");
}

QString nationalPart(const QString& dialDigits, const QString& phone) {
  // Every string starts with the empty one, so without the first test an empty dial code would
  // match here and the leading "0" would stay. The dial code goes first: with "254", "254712"
  // gives "712", and "0712" falls through to the next rule and gives "712" too.
  if (!dialDigits.isEmpty() && phone.startsWith(dialDigits)) return phone.mid(dialDigits.size());
  if (phone.startsWith(u'0')) return phone.mid(1);
  return phone;
}

std::optional<QString> storedNumber(const QString& dialCode, const QString& typed) {
  // Trimmed before the test, so a field holding only blanks counts as empty.
  QString national = typed.trimmed();
  if (national.isEmpty()) return std::nullopt;
  national.remove(u' ');
  // Removes a single zero: "+256" with "0772 123" gives "256772123".
  if (national.startsWith(u'0')) national.remove(0, 1);
  QString digits = dialCode;
  digits.remove(u'+');
  return digits + national;
}

}  // namespace phonecountry

CountryPicker::CountryPicker(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("countryPicker"));
  auto* column = ui::column(ui::kGap, this);
  column->setContentsMargins(ui::margins(ui::kGapLarge));
  column->addWidget(ui::label(QStringLiteral("Select country"), ui::Text::Subtitle, ui::Tone::Normal, this));
  m_search = new QLineEdit(this);
  m_search->setObjectName(QStringLiteral("countrySearchField"));
  m_search->setPlaceholderText(QStringLiteral("Search country"));
  m_search->addAction(AppIcons::line(LineIcon::SearchNormal).icon(), QLineEdit::LeadingPosition)->setEnabled(false);
  column->addWidget(m_search);
  m_list = new QListWidget(this);
  m_list->setObjectName(QStringLiteral("countryList"));
  m_list->setFrameShape(QFrame::NoFrame);
  m_list->setUniformItemSizes(true);
  for (const phonecountry::Country& c : phonecountry::countries()) {
    auto* item = new QListWidgetItem(c.name + QStringLiteral("  (+") + c.dial + QStringLiteral(")"), m_list);
    // The row's key. The visible text is never taken apart again.
    item->setData(Qt::UserRole, c.iso);
    item->setSizeHint(QSize(0, 40));
  }
  column->addWidget(m_list, 1);
  connect(m_search, &QLineEdit::textChanged, this, &CountryPicker::filter);
  // Enter on a row arrives through this signal, a single click through the next one.
  connect(m_list, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { BarrierDialog::close(this, item->data(Qt::UserRole)); });
  connect(m_list, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { BarrierDialog::close(this, item->data(Qt::UserRole)); });
  m_search->setFocus();
}

void CountryPicker::filter(const QString& text) {
  const QString wanted = text.trimmed();
  QString digits = wanted;
  digits.remove(u'+');
  for (int i = 0; i < m_list->count(); ++i) {
    QListWidgetItem* item = m_list->item(i);
    // Dereferenced below without a test, which holds because each row's code came from
    // countries().
    const auto country = phonecountry::byIso(item->data(Qt::UserRole).toString());
    // The ISO code must match as a whole, a dial code from its start. "gb" finds the United
    // Kingdom, whose name lacks those letters, and "+25" keeps 254 and 256 but hides 27.
    const bool shown = wanted.isEmpty() || country->name.contains(wanted, Qt::CaseInsensitive) ||
                       country->iso.compare(wanted, Qt::CaseInsensitive) == 0 ||
                       (!digits.isEmpty() && country->dial.startsWith(digits));
    item->setHidden(!shown);
  }
}

void CountryPicker::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(AppTheme::current().colors().surface);
  p.drawRoundedRect(QRectF(rect()), 20, 20);
}

QCoro::Task<std::optional<QString>> CountryPicker::choose(QWidget* over) {
  const QVariant chosen = co_await showBarrierDialog(over, new CountryPicker, true);
  // An invalid value means the dialog closed without a choice, so callers can tell that from a
  // picked country.
  if (!chosen.isValid()) co_return std::nullopt;
  co_return chosen.toString();
}
