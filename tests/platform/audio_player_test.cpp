// The voice-note player: only web addresses ever reach a backend; the voice-note module,
// loaded as the application loads it, plays the service's voice note to its end, through a
// pause and again, under a null audio sink of the test's own PulseAudio server, and
// reports a playback error as a sentence; a module that is missing or not ours is a
// sentence too.
#include "core/services/api_errors.h"
#include "platform/audio_backend.h"
#include "platform/audio_player.h"
#include "support/service_client.h"
#include "support/service_fixture.h"
#include "support/test_main.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {

// Where the build writes the module: the folder the application looks in is its own.
const QString kModuleDirectory = QStringLiteral(VARNOK_AUDIO_MODULE_DIR);

// A property of the player's QMediaPlayer (its source, position or media status); invalid
// while it has made none.
QVariant backend(const QObject& player, const char* property) {
  for (const QObject* child : player.children())
    if (qstrcmp(child->metaObject()->className(), "QMediaPlayer") == 0) return child->property(property);
  return {};
}

QUrl backendSource(const QObject& player) { return backend(player, "source").toUrl(); }

// The sentence of the PlainError the task threw, empty when it threw none. (QCoro's
// waitFor never returns from a task that throws, so the task is awaited in here.)
QCoro::Task<QString> refusalOf(QCoro::Task<void> task) {
  QString sentence;
  try {
    co_await std::move(task);
  } catch (const PlainError& e) {
    sentence = e.message();
  }
  co_return sentence;
}

QString refusal(QCoro::Task<void> task) { return QCoro::waitFor(refusalOf(std::move(task))); }

// A PulseAudio server of this test alone: a null sink as its one output, on a private
// socket that PULSE_SERVER names for this process. Sound goes nowhere, but the backend
// plays it in real time, as it would to a speaker.
class NullAudioSink {
 public:
  NullAudioSink() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
      m_why = QStringLiteral("PulseAudio is not installed, so no null audio sink can be started");
      return;
    }
    const QString socket = m_dir.filePath(QStringLiteral("native"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(program,
                    {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("--use-pid-file=no"),
                     QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("--load=module-null-sink sink_name=varnok_null"),
                     QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socket});
    const bool listening =
        QTest::qWaitFor([&] { return QFile::exists(socket) || m_process.state() == QProcess::NotRunning; }, 15000);
    if (!listening || m_process.state() == QProcess::NotRunning) {
      m_why = QStringLiteral("PulseAudio did not start a null audio sink: ") +
              QString::fromLocal8Bit(m_process.readAll()).trimmed();
      return;
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
  }
  ~NullAudioSink() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
  }
  NullAudioSink(const NullAudioSink&) = delete;
  NullAudioSink& operator=(const NullAudioSink&) = delete;

  // Why no sink runs; empty when one does.
  [[nodiscard]] const QString& whyNot() const { return m_why; }

 private:
  QTemporaryDir m_dir;
  QProcess m_process;
  QString m_why;
};

QString unusedPortAddress() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  const quint16 port = probe.serverPort();
  probe.close();
  return QStringLiteral("http://127.0.0.1:%1/media/0123456789abcdef0123456789abcdef.wav").arg(port);
}

}  // namespace

class AudioPlayerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<NullAudioSink> m_sink;
  std::unique_ptr<ServiceFixture> m_service;
  QUrl m_voiceNote;

  // Skips the calling test when no null sink or no service runs here.
  bool realBackendHere() {
    if (!m_sink) {
      m_sink = std::make_unique<NullAudioSink>();
      if (m_sink->whyNot().isEmpty()) {
        m_service = std::make_unique<ServiceFixture>();
        if (m_service->isRunning()) m_voiceNote = demoVoiceNote();
      }
    }
    return m_sink->whyNot().isEmpty() && m_service && m_service->isRunning();
  }

  QUrl demoVoiceNote() {
    ServiceClient client(*m_service);
    const QString token = client.token(ServiceFixture::demoEmail());
    const Json messages =
        client.send("GET", "/groups/" + client.shopId(token) + "/messages", nullptr, token).json["messages"];
    for (const Json& m : messages)
      if (m.value("isVoiceNote", false)) return QUrl(json::toQString(m["voiceNoteUrl"]));
    return {};
  }

 private Q_SLOTS:
  void onlyWebAddressesArePlayed_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("playable");
    QTest::newRow("http") << "http://127.0.0.1:8080/media/a.wav" << true;
    QTest::newRow("https") << "https://api.varnok.app/media/a.wav" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://api.varnok.app/media/a.wav" << true;
    QTest::newRow("local file") << "file:///home/amina/.ssh/id_rsa" << false;
    QTest::newRow("UNC path") << "\\\\fileserver\\share\\note.wav" << false;
    QTest::newRow("UNC as a file address") << "file://fileserver/share/note.wav" << false;
    QTest::newRow("plain path") << "/tmp/note.wav" << false;
    QTest::newRow("Qt resource") << "qrc:/sounds/note.wav" << false;
    QTest::newRow("data address") << "data:audio/wav;base64,UklGRg==" << false;
    QTest::newRow("other scheme") << "ftp://example.com/note.wav" << false;
    QTest::newRow("no host") << "http:///media/a.wav" << false;
    QTest::newRow("empty") << "" << false;
  }
  void onlyWebAddressesArePlayed() {
    QFETCH(QString, address);
    QFETCH(bool, playable);
    const QUrl url(address);
    QCOMPARE(AudioPlayer::isPlayable(url), playable);
    if (playable) return;

    // Refused with a sentence before anything reaches a backend, by the real player and
    // by the fake that screen tests use alike.
    SystemAudioPlayer real(kModuleDirectory);
    const QString realSentence = refusal(real.play(url));
    QVERIFY(!realSentence.isEmpty());
    QVERIFY(backendSource(real).isEmpty());
    FakeAudioPlayer fake;
    QCOMPARE(refusal(fake.play(url)), realSentence);
    QVERIFY(fake.plays.empty());
  }

  // The folder holds no module, or a file of its name that is no library, or a library of
  // another kind (an older module lacks this version's entry point the same way), or the
  // real module but named by a relative path, which would be read from the current
  // directory.
  void aModuleThatCannotBeLoadedIsASentence_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("no such folder") << "no such folder";
    QTest::newRow("no module in the folder") << "empty folder";
    QTest::newRow("not a library") << "not a library";
    QTest::newRow("a library without the entry point") << "another library";
    QTest::newRow("the real module from a relative folder") << "relative";
  }
  void aModuleThatCannotBeLoadedIsASentence() {
    QFETCH(QString, what);
    QTemporaryDir dir;
    const QString module = dir.filePath(QString::fromLatin1(kAudioModuleFile));
    QString folder = dir.path();
    const QString previousCurrent = QDir::currentPath();
    if (what == QLatin1String("no such folder")) {
      folder = dir.filePath(QStringLiteral("gone"));
    } else if (what == QLatin1String("not a library")) {
      QFile file(module);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("not a library\n");
    } else if (what == QLatin1String("another library")) {
      const QString plugin =
          QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqoffscreen.so");
      if (!QFile::exists(plugin)) QSKIP("Qt's offscreen platform plugin is not where this test looks for it");
      QVERIFY(QFile::copy(plugin, module));
    } else if (what == QLatin1String("relative")) {
      const QDir built(kModuleDirectory);
      QVERIFY(built.exists(QString::fromLatin1(kAudioModuleFile)));
      QDir parent = built;
      QVERIFY(parent.cdUp());
      QVERIFY(QDir::setCurrent(parent.path()));
      folder = built.dirName();
    }

    SystemAudioPlayer player(folder);
    QSignalSpy failed(&player, &AudioPlayer::failed);
    const QUrl url(QStringLiteral("https://api.varnok.app/media/a.wav"));
    const QString first = refusal(player.play(url));
    const QString again = refusal(player.play(url));
    QDir::setCurrent(previousCurrent);
    QCOMPARE(first, QStringLiteral("Voice notes cannot be played: a part of Varnok is missing or out of date. "
                                   "Installing Varnok again puts it back."));
    QCOMPARE(again, first);
    QVERIFY(backendSource(player).isEmpty());
    QCOMPARE(failed.count(), 0);
    QCoro::waitFor(player.pause());
  }

  void theRealBackendPlaysTheServicesVoiceNoteToItsEnd() {
    if (!realBackendHere()) QSKIP(qPrintable(m_sink->whyNot().isEmpty() ? m_service->errorString() : m_sink->whyNot()));
    QVERIFY(AudioPlayer::isPlayable(m_voiceNote));
    SystemAudioPlayer player(kModuleDirectory);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    QSignalSpy failed(&player, &AudioPlayer::failed);

    // Paused a second in and played again: the address is handed over again, the player
    // resumes (a ranged request to the service) and the note still reaches its end.
    QCoro::waitFor(player.play(m_voiceNote));
    QCOMPARE(backendSource(player), m_voiceNote);
    QTRY_VERIFY_WITH_TIMEOUT(backend(player, "position").toLongLong() >= 1000 || !failed.isEmpty(), 30000);
    QCoro::waitFor(player.pause());
    QVERIFY(completed.isEmpty());
    QCoro::waitFor(player.play(m_voiceNote));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 1 || !failed.isEmpty(), 30000);
    QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
    QVERIFY(backend(player, "duration").toLongLong() >= 2900);  // the demo's three-second chime

    // A finished note plays again from its start.
    QCoro::waitFor(player.play(m_voiceNote));
    QTRY_VERIFY_WITH_TIMEOUT(completed.count() == 2 || !failed.isEmpty(), 30000);
    QVERIFY(failed.isEmpty());
  }

  void aPlaybackErrorIsReportedAsASentence_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ofTheService");
    QTest::newRow("no such voice note on the service") << "/media/0123456789abcdef0123456789abcdef.wav" << true;
    QTest::newRow("nothing listens") << unusedPortAddress() << false;
  }
  void aPlaybackErrorIsReportedAsASentence() {
    QFETCH(QString, address);
    QFETCH(bool, ofTheService);
    if (!realBackendHere()) QSKIP(qPrintable(m_sink->whyNot().isEmpty() ? m_service->errorString() : m_sink->whyNot()));
    const QUrl url(ofTheService ? m_service->baseUrl() + address : address);
    SystemAudioPlayer player(kModuleDirectory);
    QSignalSpy failed(&player, &AudioPlayer::failed);
    QSignalSpy completed(&player, &AudioPlayer::completed);
    // Either the backend refuses at once (play throws) or it fails while playing.
    const QString thrown = refusal(player.play(url));
    // The backend settles on invalid media; its several errors were told once.
    QTRY_COMPARE_WITH_TIMEOUT(backend(player, "mediaStatus").toInt(), 7 /* InvalidMedia */, 30000);
    QCOMPARE(failed.count(), thrown.isEmpty() ? 1 : 0);
    const QString sentence = thrown.isEmpty() ? failed.first().first().toString() : thrown;
    QCOMPARE(sentence, QStringLiteral("The voice note could not be played."));
    QCOMPARE(completed.count(), 0);
  }
};

VARNOK_TEST_MAIN(AudioPlayerTest)
#include "audio_player_test.moc"
