#pragma once
// The network module (network_api.h), loaded once per process on a thread of its own and awaited
// by whoever sends the first request, so that Qt Network is neither loaded nor relocated
// before the first frame:
//
//   const net::NetworkApi* api = co_await net::module();  // throws when it cannot be had
//
// Start-up begins the load after the first frame (startLoading); a request made sooner
// waits for it on the event loop's later turns, never blocking it.
#include "core/services/network_api.h"

#include <QCoroTask>
#include <QString>

namespace net {

// Begins loading the module on its thread, then (when asked) warms up its TLS library
// there. Later calls do nothing. From the event loop's thread.
void startLoading(bool warmUpTls = false);

// The module's interface, loading it first when nothing has. Throws HttpClientError when
// the module cannot be loaded (missing, not a library, of another version), the cause in
// the log; every later call fails the same way.
[[nodiscard]] QCoro::Task<const NetworkApi*> module();

// The loaded interface, or null when the module is not loaded (yet).
[[nodiscard]] const NetworkApi* loaded();

// The folder the module is read from: the application's own (applicationDirPath) unless
// this is set, by a test or the bench, before the first load. Only an absolute folder is
// looked in, and only for the module's own file name.
void setModuleFolder(QString folder);

}  // namespace net
