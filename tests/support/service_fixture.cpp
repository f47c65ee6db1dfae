/*
 * Runs the service binary as a child process over a temporary folder, with a random API key and
 * demo password per fixture. launch() starts it and reads its output until it names its port; the
 * base URL and the env file follow from that port. stop() and start() restart the service over the
 * same database, files and port, so a test can see what survives. A failed launch leaves its
 * reason in m_error.
 */
#include "support/service_fixture.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

namespace {

// Gives two digits per byte, so 16 bytes make 32 characters.
QString randomHex(int bytes) {
  QByteArray raw(bytes, '\0');
  for (char& c : raw) c = char(QRandomGenerator::global()->bounded(256));
  return QString::fromLatin1(raw.toHex());
}

}  // namespace

ServiceFixture::ServiceFixture(const QStringList& extraArguments)
    : m_apiKey(QStringLiteral("test-key-") + randomHex(16)),
      m_demoPassword(QStringLiteral("pw-") + randomHex(8)),
      m_extraArguments(extraArguments) {
  if (!m_dir.isValid()) {
    m_error = QStringLiteral("cannot create a temporary folder");
    return;
  }
  // Port 0 names no fixed port; the one in use is read from what the service prints.
  launch(0);
}

// Returns true once the service has printed its port, and false after an exit or a timeout, with
// the process killed and m_error filled. Both the first start and a restart come through here.
bool ServiceFixture::launch(quint16 port) {
  m_error.clear();
  QStringList arguments{QStringLiteral("--port"),      QString::number(port),
                        QStringLiteral("--db"),        databasePath(),
                        QStringLiteral("--data-dir"),  dataDir(),
                        QStringLiteral("--api-key"),   m_apiKey,
                        QStringLiteral("--seed-demo"), QStringLiteral("--demo-password"),
                        m_demoPassword};
  // Tests push prompts back to back; the per-minute limit is tested with its own figure.
  if (!m_extraArguments.contains(QStringLiteral("--mpesa-pushes-per-minute")))
    arguments << QStringLiteral("--mpesa-pushes-per-minute") << QStringLiteral("100000");
  arguments << m_extraArguments;
  m_process.setProgram(QStringLiteral(VARNOK_SERVICE_BINARY));
  m_process.setArguments(arguments);
  m_process.start();

  static const QRegularExpression listening(QStringLiteral("^Listening on port (\\d+)\\s*$"),
                                            QRegularExpression::MultilineOption);
  // Output arrives in pieces, so it is gathered here and searched as a whole; the multiline option
  // lets the port line stand after other lines.
  QByteArray printed;
  // Seeding a shop at a real shop's size takes a while before the service listens.
  const QDeadlineTimer deadline(m_extraArguments.contains(QStringLiteral("--seed-scale")) ? kSeedScaleTimeout
                                                                                          : kStartTimeout);
  while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
    // Waits at most 500 ms a turn, so an exit is noticed soon, and never past the deadline: with
    // 200 ms left it waits 200.
    if (m_process.canReadLine() || m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500)))) {
      printed += m_process.readAllStandardOutput();
      const auto match = listening.match(QString::fromUtf8(printed));
      if (match.hasMatch()) {
        m_port = quint16(match.captured(1).toUInt());
        // Written at each successful launch, since the file holds the base URL and so needs the
        // port.
        writeEnvFile();
        return true;
      }
    }
  }
  // Put together before the kill below, while the process state still tells an exit from a
  // timeout. One arg() call fills all the places, so a "%1" in the printed text stays as it is.
  m_error = QStringLiteral("varnok-service did not start (%1). It printed:\n%2%3")
                .arg(m_process.state() == QProcess::NotRunning ? QStringLiteral("it exited")
                                                                : QStringLiteral("no port within the time limit"),
                     QString::fromUtf8(printed), QString::fromUtf8(m_process.readAllStandardError()));
  m_process.kill();
  m_process.waitForFinished(5000);
  return false;
}

// Kills the process outright, giving it no chance to close down in order. m_port is kept, so
// start() can bring the service back at the same address.
void ServiceFixture::stop() {
  if (m_process.state() == QProcess::NotRunning) return;
  m_process.kill();
  m_process.waitForFinished(5000);
}

// Does nothing when the process is already up; otherwise it asks for the port last used.
bool ServiceFixture::start() {
  if (m_process.state() != QProcess::NotRunning) return true;
  return launch(m_port);
}

// Runs before the members are destroyed, so the process is killed before its temporary folder is
// removed.
ServiceFixture::~ServiceFixture() {
  if (m_process.state() != QProcess::NotRunning) {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
}

// The port outlives a stop, so the process state has to be checked too.
bool ServiceFixture::isRunning() const { return m_port != 0 && m_process.state() == QProcess::Running; }

QString ServiceFixture::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

QString ServiceFixture::dataDir() const { return m_dir.filePath(QStringLiteral("files")); }

QString ServiceFixture::databasePath() const { return m_dir.filePath(QStringLiteral("service.sqlite")); }

QString ServiceFixture::envFile() const { return m_dir.filePath(QStringLiteral("service.env")); }

void ServiceFixture::writeEnvFile() const {
  // QSaveFile puts the file in place only at commit(), so a reader does not meet a half-written
  // one.
  QSaveFile file(envFile());
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QStringLiteral("BASE_URL=%1\nAPI_KEY=%2\n").arg(baseUrl(), m_apiKey).toUtf8());
  file.commit();
}

QString ServiceFixture::demoEmail() { return QStringLiteral("demo@varnok.test"); }
QString ServiceFixture::businessGroupName() { return QStringLiteral("Mama Njeri Shop"); }
QString ServiceFixture::savingsGroupName() { return QStringLiteral("Umoja Savings Group"); }
QString ServiceFixture::savingsAdminEmail() { return QStringLiteral("chair@varnok.test"); }

// Role codes are matched exactly, case included: "Sale" has an address, "SALE" gives an empty
// string.
QString ServiceFixture::memberEmail(const QString& roleCode) {
  static const QHash<QString, QString> emails{
      {QStringLiteral("OWNER"), QStringLiteral("owner@varnok.test")},
      {QStringLiteral("Sale"), QStringLiteral("sale@varnok.test")},
      {QStringLiteral("Stock"), QStringLiteral("stock@varnok.test")},
      {QStringLiteral("Expenses"), QStringLiteral("expenses@varnok.test")},
      {QStringLiteral("Products Manager"), QStringLiteral("products@varnok.test")},
      {QStringLiteral("Edit Group"), QStringLiteral("editgroup@varnok.test")},
      {QStringLiteral("No Role"), QStringLiteral("norole@varnok.test")},
  };
  return emails.value(roleCode);
}
