#pragma once
// One function per resource area adds that area's routes; each lives in its own
// routes_<area>.cpp. Routes under "/groups/<id>/..." start with groups::requireMember.
namespace service {

class Router;

void addAuthRoutes(Router& router);
void addGroupRoutes(Router& router);
void addUserRoutes(Router& router);
void addPhotoRoutes(Router& router);

}  // namespace service
