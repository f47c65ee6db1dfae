#pragma once
// Starts the real varnok-service for end-to-end tests: a free loopback port, a fresh
// SQLite file and data folder, a made-up service key, and the demo data with a known
// password. The process is killed when the fixture goes.
//
//   ServiceFixture service;                               // or {"--access-ttl-seconds", "0"}
//   QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
//   ... point the client at service.baseUrl() with service.apiKey() ...
//   sign in as ServiceFixture::demoEmail() / service.demoPassword()
//   (or qputenv("VARNOK_ENV_FILE", service.envFile()) before loading the environment)
//
// Demo data: the demo user "Demo Owner" is the admin of the business group
// "Mama Njeri Shop" and holds "Sale" in the savings group "Umoja Savings Group" (whose
// admin is savingsAdminEmail()). The shop has one further member in every role code,
// each with their own login (memberEmail(role)); every login has demoPassword().
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>

class ServiceFixture {
 public:
  static constexpr std::chrono::seconds kStartTimeout{30};
  static constexpr std::chrono::seconds kSeedScaleTimeout{600};

  explicit ServiceFixture(const QStringList& extraArguments = {});
  ~ServiceFixture();
  ServiceFixture(const ServiceFixture&) = delete;
  ServiceFixture& operator=(const ServiceFixture&) = delete;

  // Ends the service (as a crash would) and starts it again on the same files and port,
  // so a client keeps its address; demo data already there is left as it is.
  void stop();
  [[nodiscard]] bool start();

  // False when the service did not say it listens within kStartTimeout.
  [[nodiscard]] bool isRunning() const;
  // Why it is not running, with what the service printed.
  [[nodiscard]] QString errorString() const { return m_error; }

  [[nodiscard]] QString baseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash
  [[nodiscard]] quint16 port() const { return m_port; }
  [[nodiscard]] QString apiKey() const { return m_apiKey; }
  [[nodiscard]] QString demoPassword() const { return m_demoPassword; }
  [[nodiscard]] QString dataDir() const;
  // The service's SQLite file, for tests that shape it while the service is stopped.
  [[nodiscard]] QString databasePath() const;
  // An environment file naming this service (BASE_URL, API_KEY), for VARNOK_ENV_FILE.
  [[nodiscard]] QString envFile() const;

  [[nodiscard]] static QString demoEmail();
  [[nodiscard]] static QString businessGroupName();  // "Mama Njeri Shop"
  [[nodiscard]] static QString savingsGroupName();   // "Umoja Savings Group"
  [[nodiscard]] static QString savingsAdminEmail();
  // The shop member holding this role code ("OWNER", "Sale", "Stock", "Expenses",
  // "Products Manager", "Edit Group", "No Role"); "OWNER" gives a member who holds the
  // role but is not the admin. Empty for any other code.
  [[nodiscard]] static QString memberEmail(const QString& roleCode);

 private:
  void writeEnvFile() const;
  bool launch(quint16 port);

  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_apiKey;
  QString m_demoPassword;
  QStringList m_extraArguments;
  QString m_error;
  quint16 m_port = 0;
};
