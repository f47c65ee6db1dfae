// varnok-service: the local stand-in for Varnok's REST service, for the demo and the
// end-to-end tests. It listens on 127.0.0.1 only.
#include "credentials.h"
#include "demo_catalogue.h"
#include "demo_chat.h"
#include "demo_scale.h"
#include "demo_seed.h"
#include "mpesa_simulator.h"
#include "varnok_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <malloc.h>

#include <optional>

namespace {

// Refuses empty text, trailing characters such as "12x", negative numbers and values above max.
// Zero passes, so an option that must be positive checks for it separately.
std::optional<qint64> wholeNumber(const QString& text, qint64 max) {
  bool ok = false;
  const qint64 value = text.toLongLong(&ok);
  if (!ok || value < 0 || value > max) return std::nullopt;
  return value;
}

// Returns 2, the exit code for options that cannot be used, so that main can write "return
// fail(...)". Failures while starting or running return 1 instead.
int fail(const QString& message) {
  QTextStream(stderr) << "varnok-service: " << message << Qt::endl;
  return 2;
}

}  // namespace

// Checks the option values before the service is constructed, so a bad one ends the program with
// no database opened. Seeding follows, then listening, then the event loop.
int main(int argc, char** argv) {
  // Blocks of 128 KB and more (the pieces of a large answer) are mapped on their own and
  // given back to the system when freed. Left to itself the allocator raises that size
  // to the largest block freed so far, and keeps the pieces of later answers in its heap.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // The application object must exist before the parser takes its arguments and before the event
  // loop starts; it is also declared outside the try block, so it outlives the service.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("varnok-service"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Local REST service for Varnok"));
  parser.addHelpOption();
  const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
                                QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("SQLite file (created when absent)."),
                              QStringLiteral("PATH"), QStringLiteral("varnok-service.sqlite"));
  // Has no default value here, because the fallback depends on where the database lies and is
  // worked out once the options are parsed.
  const QCommandLineOption dataDir(QStringLiteral("data-dir"),
                                   QStringLiteral("Folder for uploaded files (default: beside the database)."),
                                   QStringLiteral("DIR"));
  const QCommandLineOption apiKey(QStringLiteral("api-key"), QStringLiteral("The service key clients must send."),
                                  QStringLiteral("KEY"));
  const QCommandLineOption seedDemo(QStringLiteral("seed-demo"), QStringLiteral("Create the demo groups and logins."));
  const QCommandLineOption demoPassword(QStringLiteral("demo-password"),
                                        QStringLiteral("Password of every demo login (default: a random one)."),
                                        QStringLiteral("PASSWORD"));
  const QCommandLineOption accessTtl(QStringLiteral("access-ttl-seconds"),
                                     QStringLiteral("Lifetime of access tokens; 0 makes them expire at once."),
                                     QStringLiteral("N"), QStringLiteral("3600"));
  // The default is 30 * 24 * 3600 = 2,592,000 seconds, which is thirty days.
  const QCommandLineOption refreshTtl(QStringLiteral("refresh-ttl-seconds"),
                                      QStringLiteral("Lifetime of refresh tokens."), QStringLiteral("N"),
                                      QString::number(30 * 24 * 3600));
  const QCommandLineOption idleTimeout(QStringLiteral("idle-timeout-seconds"),
                                       QStringLiteral("Close a connection that sends nothing for this long."),
                                       QStringLiteral("N"), QStringLiteral("30"));
  // Has no default, so leaving the option out differs from asking for 0 products.
  const QCommandLineOption demoProducts(QStringLiteral("demo-products"),
                                        QStringLiteral("Add N generated products to the demo shop (benchmarks)."),
                                        QStringLiteral("N"));
  const QCommandLineOption seedScale(
      QStringLiteral("seed-scale"),
      QStringLiteral("Give the demo shop a real shop's size: 10,000 products, 50,000 sales lines, 2,000 customers, "
                     "5,000 expense and income entries (with --seed-demo, or on a database that has it)."));
  // The value is checked on every start, even without --seed-scale, but it is used only with it.
  const QCommandLineOption seedScaleFactor(
      QStringLiteral("seed-scale-factor"),
      QStringLiteral("With --seed-scale: a shop N times that size (1 to 10), e.g. 4 for 200,000 sales lines."),
      QStringLiteral("N"), QStringLiteral("1"));
  const QCommandLineOption mpesaOutcome(
      QStringLiteral("mpesa-outcome"),
      QStringLiteral("What a pushed M-Pesa prompt does: confirm:N (confirmed on status query N), cancel:N "
                     "(cancelled by the customer, 1032), fail:N:CODE, or pending (never answered)."),
      QStringLiteral("OUTCOME"), QStringLiteral("confirm:3"));
  const QCommandLineOption mpesaPushesPerMinute(
      QStringLiteral("mpesa-pushes-per-minute"),
      QStringLiteral("How many M-Pesa prompts one group may push in any minute (429 past that)."), QStringLiteral("N"),
      QStringLiteral("6"));
  // An option declared above but left out of this list would be refused as unknown by the parser.
  parser.addOptions({port, db, dataDir, apiKey, seedDemo, demoPassword, accessTtl, refreshTtl, idleTimeout,
                     demoProducts, seedScale, seedScaleFactor, mpesaOutcome, mpesaPushesPerMinute});
  // Handles --help and malformed options by itself and ends the process there; the code below sees
  // only options that parsed.
  parser.process(app);

  // The upper bound is the largest quint16, so the cast at listen loses nothing.
  const auto portNumber = wholeNumber(parser.value(port), 65535);
  if (!portNumber) return fail(QStringLiteral("--port takes a number from 0 to 65535"));
  // Ten years of 366 days come to 316,224,000 seconds. Even in milliseconds that stays far inside
  // a qint64.
  constexpr qint64 kTenYears = 10LL * 366 * 24 * 3600;
  const auto accessSeconds = wholeNumber(parser.value(accessTtl), kTenYears);
  const auto refreshSeconds = wholeNumber(parser.value(refreshTtl), kTenYears);
  if (!accessSeconds || !refreshSeconds) return fail(QStringLiteral("token lifetimes take a number of seconds"));
  const auto idleSeconds = wholeNumber(parser.value(idleTimeout), 24 * 3600);
  // Zero needs its own refusal: libmicrohttpd takes a connection time-out of 0 as no time-out at
  // all.
  if (!idleSeconds || *idleSeconds == 0)
    return fail(QStringLiteral("--idle-timeout-seconds takes a number from 1 to 86400"));
  // The bound of 100000 also keeps the later cast to int in range.
  const auto pushesPerMinute = wholeNumber(parser.value(mpesaPushesPerMinute), 100000);
  if (!pushesPerMinute || *pushesPerMinute == 0)
    return fail(QStringLiteral("--mpesa-pushes-per-minute takes a number from 1 to 100000"));
  // The range comes from kMaxScaleFactor, but the message and the option's help spell out 10, so a
  // change to the constant must reach those texts too.
  const auto scaleFactor = wholeNumber(parser.value(seedScaleFactor), service::kMaxScaleFactor);
  if (!scaleFactor || *scaleFactor == 0) return fail(QStringLiteral("--seed-scale-factor takes a number from 1 to 10"));
  // Stays empty when the option is absent, and that alone decides below whether products are
  // generated.
  std::optional<qint64> generatedProducts;
  if (parser.isSet(demoProducts)) {
    generatedProducts = wholeNumber(parser.value(demoProducts), 1000000);
    if (!generatedProducts) return fail(QStringLiteral("--demo-products takes a number from 0 to 1000000"));
  }
  // There is no built-in key: whoever starts the service chooses it.
  if (parser.value(apiKey).isEmpty()) return fail(QStringLiteral("--api-key KEY is required"));

  service::ServiceOptions options;
  options.dbPath = parser.value(db);
  // With --db /srv/shop/a.sqlite and no --data-dir, files go to /srv/shop/varnok-files. A relative
  // database path is resolved against the working directory first.
  options.dataDir = parser.isSet(dataDir) ? parser.value(dataDir)
                                          : QFileInfo(options.dbPath).absolutePath() + QStringLiteral("/varnok-files");
  options.apiKey = parser.value(apiKey).toUtf8();
  options.accessTtl = std::chrono::seconds(*accessSeconds);
  options.refreshTtl = std::chrono::seconds(*refreshSeconds);
  options.idleTimeout = std::chrono::seconds(*idleSeconds);
  options.mpesaOutcome = parser.value(mpesaOutcome);
  options.mpesaPushesPerMinute = int(*pushesPerMinute);
  // The parsed outcome is dropped here, as the options carry the text. The check turns a bad text
  // into a message and exit code 2 before the service is built.
  if (!service::MpesaOutcome::parse(options.mpesaOutcome))
    return fail(QStringLiteral("--mpesa-outcome takes confirm:N, cancel:N, fail:N:CODE or pending"));

  QTextStream out(stdout);
  // A standard exception from opening the service, seeding or listening ends up in the handler
  // below, which prints it and returns 1.
  try {
    // Lives inside the try block, so it is destroyed when the event loop returns or a seeding step
    // gives up, while the application object still exists.
    service::VarnokService varnok(options);

    if (parser.isSet(seedDemo)) {
      QString password = parser.value(demoPassword);
      // Nine random bytes make exactly 12 Base64 characters, since 9 * 8 = 72 bits and 72 / 6 =
      // 12, so there is no padding. The URL alphabet avoids + and /. An empty --demo-password
      // leads here too.
      if (password.isEmpty())
        password = QString::fromLatin1(service::credentials::randomBytes(9).toBase64(QByteArray::Base64UrlEncoding));
      const auto logins = service::seedDemo(varnok.database(), password);
      // An empty list means the demo was seeded earlier. The password chosen in this run then
      // applies to nothing, so it is not printed, and the chat is not seeded again.
      if (logins.isEmpty()) {
        out << "Demo data already present; its logins are unchanged." << Qt::endl;
      } else {
        service::seedDemoChat(varnok.database(), options.dataDir, QDateTime::currentMSecsSinceEpoch());
        out << "Demo logins (password for all: " << password << "):" << Qt::endl;
        for (const auto& login : logins)
          out << "  " << login.email << "  " << login.name << "  " << login.roles << Qt::endl;
      }
    }

    // Runs after the demo seeding, so one start with both options adds the products to a shop that
    // was just created.
    if (generatedProducts) {
      const int added = service::seedGeneratedProducts(varnok.database(), int(*generatedProducts));
      out << "Generated " << added << " products in the demo shop." << Qt::endl;
    }

    if (parser.isSet(seedScale)) {
      // The factor was checked against kMaxScaleFactor above. Each result gets its own message,
      // and only a missing demo shop stops the start.
      switch (service::seedScale(varnok.database(), QDateTime::currentMSecsSinceEpoch(), int(*scaleFactor))) {
        case service::ScaleSeed::Added: out << "The demo shop now holds a real shop's records." << Qt::endl; break;
        case service::ScaleSeed::AlreadyThere:
          out << "The demo shop already holds a real shop's records." << Qt::endl;
          break;
        case service::ScaleSeed::NoDemoShop:
          return fail(QStringLiteral("--seed-scale needs the demo shop: add --seed-demo"));
      }
    }

    // Listening starts after the seeding, so no client meets a half-filled shop. The result is the
    // real port, which differs from the requested one when that was 0.
    const quint16 bound = varnok.listen(quint16(*portNumber));
    if (!bound) {
      // Prints the requested port, because the bound one is 0 on this path.
      QTextStream(stderr) << "varnok-service: cannot listen on 127.0.0.1:" << *portNumber << Qt::endl;
      return 1;
    }
    // Qt::endl flushes the line, so a script that started the service with port 0 can read the
    // chosen port from a pipe while the service keeps running.
    out << "Listening on port " << bound << Qt::endl;
    return app.exec();
  } catch (const std::exception& failure) {
    QTextStream(stderr) << "varnok-service: " << failure.what() << Qt::endl;
    return 1;
  }
}
