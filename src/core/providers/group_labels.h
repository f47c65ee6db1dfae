#pragma once
// How documents name the active group and the signed-in user's place in it, the same on
// every screen that makes one (expenses, reports): the group's name trimmed, "Varnok"
// without a group or with a blank name; the user's role label, "Member" without a group,
// without a signed-in user, or when the group does not know the user.
//
//   const QString fileName = groupLabels::activeGroupName(container) + "_" + title;
#include "data/models/business_group.h"

#include <QString>

#include <memory>
#include <optional>

namespace state {
class ProviderContainer;
}

namespace groupLabels {

[[nodiscard]] QString groupName(const BusinessGroup* group);
[[nodiscard]] QString groupRole(const BusinessGroup* group, const std::optional<QString>& userId);

// The same for the container's active group and signed-in user (read, not watched).
[[nodiscard]] QString activeGroupName(state::ProviderContainer& container);
[[nodiscard]] QString activeGroupRole(state::ProviderContainer& container);

}  // namespace groupLabels
