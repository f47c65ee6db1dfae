#pragma once
// The service's HTTP layer (libmicrohttpd): one polling thread watches every connection,
// so idle and slow ones cost a little memory and no thread, and are closed after the
// idle time-out. What the head of a request decides (route, service key, declared body
// length) is decided before the body is read; a body is kept only up to its route's
// limit. Complete requests go to a pool of worker threads: reads run side by side,
// writes take turns with the service lock. Heavy reads (a group's whole report, its sales
// and stock listings) have a small pool of their own, so however many come at once, every
// other request still finds a worker.
#include "http_api.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace service {

struct HttpServerOptions {
  std::chrono::seconds idleTimeout{30};
  int workers = 16;
  int heavyWorkers = 3;
  unsigned maxConnections = 8000;
};

class HttpServer {
 public:
  HttpServer(Router& router, HttpServerOptions options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1 (port 0 picks a free one); the port, or 0 on failure.
  [[nodiscard]] quint16 listen(quint16 port);

  struct Exchange;

 private:
  // The requests waiting for one pool's workers.
  struct Lane {
    std::condition_variable queued;
    std::deque<Exchange*> queue;
  };

  // False when the server is stopping and takes no more work.
  bool enqueue(Exchange* exchange);
  void work(Lane& lane);
  static void answer(MHD_Connection* connection, Response response);

  friend struct Callbacks;

  Router& m_router;
  HttpServerOptions m_options;
  MHD_Daemon* m_daemon = nullptr;

  std::mutex m_serviceLock;  // held by the write that runs

  std::mutex m_queueLock;
  Lane m_light;
  Lane m_heavy;
  bool m_stopping = false;
  std::vector<std::thread> m_workers;
};

}  // namespace service
