#pragma once
// What the sign-in and reset pages share: the scrolling column, the button that turns into
// a spinner, and the error display over AuthState.
#include "core/state/provider.h"

#include <QString>

class BusyIndicator;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace authpage {

// A scroll area on `page` holding a column at most `maxWidth` wide, centred with 24 px
// around it. The column's layout has no margins or spacing and starts with a stretch.
struct ScrollingColumn {
  QScrollArea* scroll;
  QWidget* column;
  QVBoxLayout* layout;
};
[[nodiscard]] ScrollingColumn scrollingColumn(QWidget* page, int maxWidth);

// The page's primary button, 52 px high, with a white spinner in its middle that stays
// hidden until `showBusy`.
[[nodiscard]] QPushButton* busyButton(const QString& text, const QString& objectName, BusyIndicator*& spinner,
                                      QWidget* parent = nullptr);
// While `loading`, the button is disabled and shows the spinner instead of `text`.
void showBusy(QPushButton* button, BusyIndicator* spinner, bool loading, const QString& text);

// True when `page` is the navigator's page in front (or lies in it), or when there is no
// navigator. A page covered by another one leaves its messages to that one.
[[nodiscard]] bool isFrontPage(const QWidget* page);

// Shows every new AuthState error once, in a snack bar on the error colour, and then
// clears it, while `page` is in front. The subscription ends with the returned value.
[[nodiscard]] state::ProviderSubscription showAuthErrors(QWidget* page, state::ProviderContainer& container,
                                                         bool floating);

}  // namespace authpage
