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
namespace service {

class Router;

void addAuthRoutes(Router& router);
void addGroupRoutes(Router& router);
void addUserRoutes(Router& router);
void addPhotoRoutes(Router& router);
void addSaleRoutes(Router& router);
void addCustomerRoutes(Router& router);
void addCustomerPaymentRoutes(Router& router);
void addReportRoutes(Router& router);

}  // namespace service
