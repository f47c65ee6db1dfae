#pragma once
// One function per resource area adds that area's routes; each lives in its own
// routes_<area>.cpp and is called from VarnokService's constructor. Routes under
// "/groups/<id>/..." start with the membership check, for example:
//
//   router.add(Method::Get, QStringLiteral("/groups/<arg>/products"), Access::Bearer, [](Call& call) {
//     const auto member = groups::requireMember(call, call.arg(0));  // 403 for outsiders
//     ...
//     return jsonResponse(200, Json{{"products", list}});
//   });
//
// Every text a route stores, or looks up as an id, is read with a length limit from
// http_api.h, so that no caller can make the service keep (and hand to every member)
// more than that; too long answers 400 with a sentence:
//
//   const QString name = requiredText(body, "name");                      // limits::kName
//   const auto notes = optionalText(body, "notes", limits::kText);        // absent or null: nothing
//   boundedText(qtext(item["productId"]), "productId", limits::kId);      // any other text
//
// A body larger than the route takes is refused with 413 before it is read: 1 MB
// (limits::kJsonBodyBytes) unless the route says more as add()'s fifth argument, as the
// upload does. Handlers run one at a time under the service lock; slow work that touches
// nothing shared goes through call.unlocked(...), as the password check does.
#include <memory>

namespace service {

class MpesaSimulator;
class Router;

void addAuthRoutes(Router& router);
void addGroupRoutes(Router& router);
void addUserRoutes(Router& router);
void addPhotoRoutes(Router& router);
void addProductRoutes(Router& router);
void addStockRoutes(Router& router);
void addSaleRoutes(Router& router);
void addCustomerRoutes(Router& router);
void addCustomerPaymentRoutes(Router& router);
void addReportRoutes(Router& router);
void addDashboardRoutes(Router& router);
void addExpenseRoutes(Router& router);
void addChatRoutes(Router& router);
void addMpesaRoutes(Router& router, std::shared_ptr<MpesaSimulator> simulator, int pushesPerMinute);

}  // namespace service
