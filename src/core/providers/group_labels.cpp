/*
 * Turns a group and a user into the two labels used on documents; the plain functions take both as
 * arguments, and the active ones read them from the container first.
 */
#include "core/providers/group_labels.h"

#include "core/providers/group_provider.h"
#include "core/services/api_service.h"
#include "core/state/provider.h"

namespace groupLabels {

QString groupName(const BusinessGroup* group) {
  const QString name = group ? group->name.trimmed() : QString();
  return name.isEmpty() ? QStringLiteral("Varnok") : name;
}

QString groupRole(const BusinessGroup* group, const std::optional<QString>& userId) {
  if (!group || !userId || userId->isEmpty()) return QStringLiteral("Member");
  const QString role = group->getUserRoleLabel(*userId);
  // An unknown role comes back as a label of its own rather than as nothing, so it is recognised
  // by comparing the texts.
  return role == GroupRole::label(GroupRole::unknown) ? QStringLiteral("Member") : role;
}

QString activeGroupName(state::ProviderContainer& container) {
  return groupName(container.read(activeGroupProvider).get());
}

QString activeGroupRole(state::ProviderContainer& container) {
  const ApiService* api = container.read(apiServiceProvider);
  std::optional<QString> userId;
  if (api && api->user()) userId = api->user()->id;
  return groupRole(container.read(activeGroupProvider).get(), userId);
}

}  // namespace groupLabels
