/*
 * Supplies the wording of the terms and hands it to the page builder shared by legal texts. The
 * constructor calls sections(), which puts together a list of heading and body pairs, and
 * settingsui::legalPage() turns each pair into two labels beneath the title and the date. The data
 * flows one way and once: the page keeps no member of its own, listens to no store and does not
 * change after construction. Editing the terms therefore means editing the strings here, while
 * fonts, spacing and the date line belong to legalPage().
 */
#include "features/settings/presentation/screens/terms_of_service_screen.h"

#include "features/settings/presentation/screens/help_support_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"

namespace {

// The list order is the order on the page. Numbers such as "3." and "6.2." are typed into the
// text, so inserting a section means renumbering the later ones by hand. legalPage() names its
// labels by position from 0, which puts the section headed "3." under "legalHeading_2", and an
// insertion shifts those names too. Neighbouring literals are joined without a separator, so a
// piece that breaks off in mid-sentence has to end with a space, or two words run together.
QList<settingsui::LegalSection> sections() {
  // Put together apart from the list because it contains a value: the e-mail address comes from
  // the help page's constant, so both places show the same one. The result is the body of the last
  // section.
  const QString contact = QStringLiteral(
                              "For questions about these Terms, or to exercise your data rights, please contact us:\n"
                              "• Email: ") +
                          HelpSupportScreen::kSupportEmail +
                          QStringLiteral("\n• Address: Varnok Ltd, P.O. Box 00100, Nairobi, Kenya");
  // The bodies are plain text. "\n" starts a new line, "\n\n" leaves an empty one, and a bullet is
  // an ordinary character, so a bullet line that wraps is not indented. The first section
  // introduces the short name "the Company" that later sections use, so it has to stay ahead of
  // them.
  return {
      {QStringLiteral("1. Introduction & Acceptance of Terms"),
       QStringLiteral("Varnok is a platform for SACCOs, cooperatives, chamas and businesses. These Terms of Service "
                      "are a binding agreement between you and Varnok Ltd (\"the Company\").\n"
                      "By using the platform, including its peer-to-peer lending, SACCO management, inventory and "
                      "communication tools, you accept these Terms and our Privacy Policy. If you do not agree, you "
                      "may not use our services.")},
      {QStringLiteral("2. Our Platform: A Community-Centric Financial Ecosystem"),
       QStringLiteral("Varnok aims to give communities and businesses the tools to manage their money together. "
                      "Its features include:\n"
                      "• Unified financial management: savings, loans, point of sale and inventory\n"
                      "• A peer-to-peer lending marketplace between verified members\n"
                      "• Messaging, document sharing and group management\n"
                      "• Real-time dashboards and reporting\n"
                      "\n"
                      "We build it on the principles of transparency, security and user empowerment.")},
      {QStringLiteral("3. Critical User Obligations & Fraud Prevention Warning"),
       QStringLiteral("3.1. User Verification & Know-Your-Counterparty (KYC) Responsibility\n"
                      "You must give accurate and complete information when you register and keep it up to date. We "
                      "may check your identity.\n"
                      "THE COMPANY IS NOT A GUARANTOR, ENDORSER OR INSURER OF ANY USER OR TRANSACTION. YOU MUST "
                      "VERIFY THE PEOPLE YOU DEAL WITH, ABOVE ALL IN PEER-TO-PEER LENDING. THE COMPANY IS NOT LIABLE "
                      "FOR FRAUD, DEFAULT OR MISREPRESENTATION BY OTHER USERS.\n"
                      "\n"
                      "3.2. Prohibited Conduct\n"
                      "You agree not to:\n"
                      "• Use the platform for any unlawful or fraudulent purpose\n"
                      "• Misrepresent your identity or your financial standing\n"
                      "• Attack or try to get around the platform's security\n"
                      "• Infringe the intellectual property of the Company or of others\n"
                      "• Overburden or disrupt the services")},
      {QStringLiteral("4. Intellectual Property Rights"),
       QStringLiteral("The platform and its content belong to the Company and its licensors, except the data you "
                      "put into it. We give you a limited, non-exclusive, non-transferable licence to use the "
                      "platform under these Terms.")},
      {QStringLiteral("5. Data Privacy & Protection"),
       QStringLiteral("We process your personal data under our Privacy Policy and the Kenya Data Protection Act, "
                      "2019, with appropriate technical and organisational measures. To exercise your rights of "
                      "access, correction and deletion, contact us.")},
      {QStringLiteral("6. Limitation of Liability & Disclaimer of Warranties"),
       QStringLiteral("6.1. The service is provided \"as is\" and \"as available\", without warranties of any "
                      "kind.\n"
                      "\n"
                      "6.2. To the extent Kenyan law allows, the Company is not liable for:\n"
                      "• Indirect or consequential damages, or lost profits, data or opportunities\n"
                      "• Losses from your dealings with other users, including defaulted peer-to-peer loans\n"
                      "• Interruptions of the service, or unauthorised access to it, short of the Company's gross "
                      "negligence\n"
                      "\n"
                      "6.3. You indemnify the Company against claims arising from your breach of these Terms or your "
                      "misuse of the platform.")},
      {QStringLiteral("7. Termination"),
       QStringLiteral("We may suspend or end your access at once and without notice if you breach these Terms. Your "
                      "right to use the platform then ends.")},
      {QStringLiteral("8. Governing Law & Dispute Resolution"),
       QStringLiteral("These Terms are governed by the laws of Kenya, and the courts of Kenya have exclusive "
                      "jurisdiction. We encourage resolving disputes through alternative dispute resolution "
                      "first.")},
      {QStringLiteral("9. Amendments"),
       QStringLiteral("We may change these Terms at any time. Material changes are announced on the platform or by "
                      "e-mail. Using the platform after a change means you accept it.")},
      {QStringLiteral("10. Contact Information"), contact},
  };
}

}  // namespace

// Needs no container, unlike the pages that edit settings, because nothing here is read from or
// written to a store. The labels are created under this widget and are deleted with it.
TermsOfServiceScreen::TermsOfServiceScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("termsOfServiceScreen"));
  // Called once, as it installs the page's layout and a widget takes just one. The temporary list
  // lives until the call returns, which is enough because the labels keep their own copies of the
  // strings. The last argument names the body widget, and the scroll area around it becomes
  // "termsOfServiceBodyScroll".
  settingsui::legalPage(this, QStringLiteral("Terms of Service"), QStringLiteral("TERMS OF SERVICE FOR Varnok"),
                        sections(), QStringLiteral("termsOfServiceBody"));
}
