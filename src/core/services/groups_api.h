#pragma once
// The service's group area: paths, queries, bodies and statuses in one place. Every call
// gives a value or throws: `ApiRefusal` when the service answered with a status other
// than 200 (with its "error" text), the client's own failures as they come, and
// FormatError or TypeError for a body that does not read. Notifiers decide what a
// refusal means for their state; nothing here touches state.
//
//   GroupsApi groups(&ApiService::instance());
//   const QList<BusinessGroup> listed = co_await groups.listing(GroupsApi::Listing::Canonical);
#include "core/utils/json.h"
#include "data/models/business_group.h"
#include "data/models/group_settings.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class ApiService;

class GroupsApi {
 public:
  enum class Listing {
    Canonical,  // GET /groups?canonical=true: the authoritative flags
    Plain,      // GET /groups: fills gaps in the descriptive fields
  };

  // A conditional read: `etag` names what the caller already has (empty for nothing).
  // `unchanged` means the service answered 304: nothing to read, the tag stays.
  struct ListingAnswer {
    bool unchanged = false;
    QList<BusinessGroup> groups;
    QByteArray etag;
  };
  struct DetailsAnswer {
    bool unchanged = false;
    std::optional<BusinessGroup> group;
    QByteArray etag;
  };

  explicit GroupsApi(ApiService* api) : m_api(api) {}

  // The groups of one listing, in the service's order, unusable ones included.
  [[nodiscard]] QCoro::Task<QList<BusinessGroup>> listing(Listing which) const;
  // One group's details; none when the answer holds no usable group.
  [[nodiscard]] QCoro::Task<std::optional<BusinessGroup>> details(QString groupId) const;
  // The same two, asked with If-None-Match.
  [[nodiscard]] QCoro::Task<ListingAnswer> listingSince(Listing which, QByteArray etag) const;
  [[nodiscard]] QCoro::Task<DetailsAnswer> detailsSince(QString groupId, QByteArray etag) const;
  // Gives a member a role in a group.
  [[nodiscard]] QCoro::Task<void> assignRole(QString groupId, QString memberId, QString role) const;
  // Adds the user with this e-mail address to the group; 200 and 201 are success. The
  // refusal's body holds the service's {"message": ...}.
  [[nodiscard]] QCoro::Task<void> addMember(QString groupId, QString email) const;
  // Takes a member out of the group; success is 200 alone (a 204 says nothing was done).
  [[nodiscard]] QCoro::Task<void> removeMember(QString groupId, QString memberId) const;
  [[nodiscard]] QCoro::Task<void> saveSettings(QString groupId, GroupSettings settings) const;

 private:
  ApiService* m_api;  // Not owned.
};

// The groups of a listing body: "groups" absent or null is no groups, entries that are
// not objects are skipped; a body that is not an object, a "groups" that is not a list,
// or a group of the wrong shape throws TypeError.
[[nodiscard]] QList<BusinessGroup> parseGroupListing(const Json& body);
// The "group" of a details body when it is an object holding a usable group.
[[nodiscard]] std::optional<BusinessGroup> parseGroupDetails(const Json& body);
