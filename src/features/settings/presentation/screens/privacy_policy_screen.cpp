/*
 * Supplies the wording of the privacy policy and hands it to the shared legal page builder, which
 * fills the screen. The text is put together by sections() each time a screen is constructed, and
 * the screen keeps no copy or state of its own. It reads no provider and listens to nothing, so
 * the constructor needs no container. The one part not written out here is the support e-mail
 * address, which comes from the help page.
 */
#include "features/settings/presentation/screens/privacy_policy_screen.h"

#include "features/settings/presentation/screens/help_support_screen.h"
#include "features/settings/presentation/widgets/settings_page_parts.h"

namespace {

// Returns the policy as title and text pairs, in reading order. The numbers are typed into the
// titles and into subheadings such as "2.1", so adding or removing a section means renumbering
// those after it by hand. A changed text should go together with a new "Last Updated" date,
// because section 10 promises the reader that the two change together.
QList<settingsui::LegalSection> sections() {
  // Joined at run time because the address is a QString constant rather than a literal; sharing it
  // keeps this page and the help page on the same contact. That constant is defined in another
  // source file, and C++ does not fix the order in which globals of different files are set up.
  // Reading it inside a function called when the page opens avoids that question, whereas a global
  // list here could read it before it is constructed.
  const QString contact = QStringLiteral(
                              "If you have questions or concerns about this Privacy Policy or how we handle your "
                              "information, please contact us:\n"
                              "• Email: ") +
                          HelpSupportScreen::kSupportEmail +
                          QStringLiteral("\n• Address: Varnok Ltd, P.O. Box 00100, Nairobi, Kenya");
  // Each text is one string: neighbouring literals are joined by the compiler, so a line break in
  // the source adds none to the page. Lines end where "\n" stands, an empty line such as the one
  // before "2.2" takes a second "\n", and the bullets are ordinary characters. A sentence split
  // over two literals needs its space kept at the end of the first, or two words run together.
  return {
      {QStringLiteral("1. Introduction"),
       QStringLiteral("Varnok (\"we\", \"us\" or \"our\") is committed to protecting your privacy. This Privacy "
                      "Policy explains how we collect, use, disclose and safeguard your information when you use "
                      "the Varnok platform, its mobile application and its web services.")},
      {QStringLiteral("2. Information We Collect"),
       QStringLiteral("2.1 Personal Information\n"
                      "• Your name, e-mail address and phone number\n"
                      "• Government-issued identification numbers, for verification\n"
                      "• Financial account information\n"
                      "• Transaction history and payment details\n"
                      "• Profile information and preferences\n"
                      "\n"
                      "2.2 Automatically Collected Information\n"
                      "• Device information\n"
                      "• Log data, such as your IP address, access times and the pages you viewed\n"
                      "• Location data, with your permission\n"
                      "• Usage patterns and preferences")},
      {QStringLiteral("3. How We Use Your Information"),
       QStringLiteral("We use the information we collect to:\n"
                      "• Provide, maintain and improve our services\n"
                      "• Process your transactions\n"
                      "• Verify your identity and prevent fraud\n"
                      "• Send you technical notices and support messages\n"
                      "• Answer your comments and questions\n"
                      "• Analyse how our services are used\n"
                      "• Meet our legal obligations and enforce our terms")},
      {QStringLiteral("4. Information Sharing and Disclosure"),
       QStringLiteral("We may share your information with:\n"
                      "• Service providers who perform services on our behalf\n"
                      "• Financial institutions, such as banks and payment processors, to complete transactions\n"
                      "• The other members of your SACCO, cooperative or chama, for group features\n"
                      "• Authorities, where the law requires it\n"
                      "• A successor business, in a merger, sale or acquisition")},
      {QStringLiteral("5. Data Security"),
       QStringLiteral("We use industry-standard measures to protect your information, including:\n"
                      "• Encryption of data in transit and at rest\n"
                      "• Regular security audits\n"
                      "• Access controls and authentication\n"
                      "• Secure data centres\n"
                      "\n"
                      "No method of transmission over the Internet is completely secure, and we cannot guarantee "
                      "absolute security.")},
      {QStringLiteral("6. Your Rights and Choices"),
       QStringLiteral("You may:\n"
                      "• Access and update your personal information\n"
                      "• Ask us to delete your information, subject to legal requirements\n"
                      "• Opt out of marketing messages\n"
                      "• Disable location services\n"
                      "• Ask for a copy of your data")},
      {QStringLiteral("7. Data Retention"),
       QStringLiteral("We keep your information for as long as our services and our legal obligations need it. "
                      "Transaction records may be kept for up to 7 years, as financial regulations require.")},
      {QStringLiteral("8. Children's Privacy"),
       QStringLiteral("Our services are not meant for persons under 18. We do not knowingly collect personal "
                      "information from children.")},
      {QStringLiteral("9. International Data Transfers"),
       QStringLiteral("Your information may be processed in countries other than your own. Where it is, we put "
                      "appropriate safeguards in place to protect it.")},
      {QStringLiteral("10. Changes to This Privacy Policy"),
       QStringLiteral("We may change this Privacy Policy from time to time. Changes are published on this page, and "
                      "the \"Last Updated\" date above is updated with them.")},
      {QStringLiteral("11. Contact Us"), contact},
  };
}

}  // namespace

// Takes only a parent, unlike the settings screens that read or store something through a
// container.
PrivacyPolicyScreen::PrivacyPolicyScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("privacyPolicyScreen"));
  // The page title, the document heading and the body's object name are all passed as strings, so
  // a mix-up in their order would still compile. The section list is a temporary that lives until
  // this call returns.
  settingsui::legalPage(this, QStringLiteral("Privacy Policy"), QStringLiteral("PRIVACY POLICY FOR Varnok"), sections(),
                        QStringLiteral("privacyPolicyBody"));
}
