#pragma once
// What the sign-in and reset pages share: the error display over AuthState.
#include "core/state/provider.h"

class QWidget;

namespace authpage {

// True when `page` is the navigator's page in front (or lies in it), or when there is no
// navigator. A page covered by another one leaves its messages to that one.
[[nodiscard]] bool isFrontPage(const QWidget* page);

// Shows every new AuthState error once, in a snack bar on the error colour, and then
// clears it, while `page` is in front. The subscription ends with the returned value.
[[nodiscard]] state::ProviderSubscription showAuthErrors(QWidget* page, state::ProviderContainer& container,
                                                         bool floating);

}  // namespace authpage
