// The command line: URLs of every form as a desktop hands them over, the
// profile they match, and what the program itself prints and returns.
#include "command_line.h"
#include "core_dumps.h"
#include "launch_target.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void urlsOfEveryForm_data();
    void urlsOfEveryForm();
    void unusableCommandLinesStopWithTwo_data();
    void unusableCommandLinesStopWithTwo();
    void helpAndVersionStopWithZero();
    void savedProfileIsMatched_data();
    void savedProfileIsMatched();
    void programAnswersWithoutADisplay();
    void programLeavesNoCoreDump();
};

void TestCommandLine::initTestCase() {
    QCoreApplication::setApplicationName(QStringLiteral("tarlen"));
    QCoreApplication::setApplicationVersion(QStringLiteral("9.8.7"));
}

void TestCommandLine::urlsOfEveryForm_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password"); // "-" for none given
    QTest::addColumn<QString>("directory");
    const auto tls = int(ServerProtocol::FtpTlsIfOffered);
    const auto implicit = int(ServerProtocol::FtpsImplicit);
    const auto sftp = int(ServerProtocol::Sftp);
    QTest::newRow("host alone") << "ftp://ftp.example.org" << tls << "ftp.example.org"
                                << ""
                                << "-"
                                << "";
    QTest::newRow("root") << "ftp://ftp.example.org/" << tls << "ftp.example.org"
                          << ""
                          << "-"
                          << "";
    QTest::newRow("folder from login") << "ftp://example.org/pub/linux" << tls << "example.org"
                                       << ""
                                       << "-"
                                       << "pub/linux/";
    QTest::newRow("user and port") << "ftp://me@example.org:2121/docs/" << tls << "example.org:2121"
                                   << "me"
                                   << "-"
                                   << "docs/";
    QTest::newRow("user and password")
        << "ftps://me:s%40cret@example.org" << implicit << "example.org"
        << "me"
        << "s@cret"
        << "";
    QTest::newRow("encoded user") << "ftp://first%20last@example.org" << tls << "example.org"
                                  << "first last"
                                  << "-"
                                  << "";
    QTest::newRow("encoded names")
        << "ftp://example.org/my%20files/caf%C3%A9" << tls << "example.org"
        << ""
        << "-" << QString::fromUtf8("my files/café/");
    QTest::newRow("sftp absolute") << "sftp://me@example.org/var/www" << sftp << "example.org"
                                   << "me"
                                   << "-"
                                   << "/var/www/";
    QTest::newRow("sftp home") << "sftp://me@example.org/~/site" << sftp << "example.org"
                               << "me"
                               << "-"
                               << "site/";
    QTest::newRow("ipv6") << "ftp://[::1]:2121/x" << tls << "[::1]:2121"
                          << ""
                          << "-"
                          << "x/";
    QTest::newRow("scheme in capitals") << "FTP://Example.org" << tls << "example.org"
                                        << ""
                                        << "-"
                                        << "";
}

void TestCommandLine::urlsOfEveryForm() {
    QFETCH(QString, url);
    QFETCH(int, protocol);
    QFETCH(QString, address);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, directory);
    const CommandLine line = readCommandLine({QStringLiteral("tarlen"), url});
    QVERIFY2(!line.exitCode, qPrintable(line.output));
    QVERIFY(line.target);
    QCOMPARE(int(line.target->protocol), protocol);
    QCOMPARE(line.target->address(), address);
    QCOMPARE(line.target->user, user);
    QCOMPARE(line.target->password.value_or(QStringLiteral("-")), password);
    QCOMPARE(line.target->directory, directory);
}

void TestCommandLine::unusableCommandLinesStopWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("said");
    QTest::newRow("other scheme") << QStringList{"http://example.org"}
                                  << "ftp://, ftps:// or sftp://";
    QTest::newRow("no scheme") << QStringList{"example.org"} << "ftp://, ftps:// or sftp://";
    QTest::newRow("no host") << QStringList{"ftp:///pub"} << "names no server";
    // What is wrong with a URL is said in words, naming the part at fault.
    QTest::newRow("bad port") << QStringList{"ftp://example.org:99999/"}
                              << "is not a valid URL: the port must be a number from 1 to 65535.";
    QTest::newRow("port not a number")
        << QStringList{"ftp://example.org:abc/"} << "the port must be a number";
    QTest::newRow("blank in host") << QStringList{"ftp://exa mple.org/"}
                                   << "the server name is not a valid host name or address.";
    QTest::newRow("unclosed bracket")
        << QStringList{"ftp://[::1/"} << "the address in brackets is not a valid IPv6 address.";
    QTest::newRow("blank in user name")
        << QStringList{"ftp://first last@example.org/"}
        << "the user name holds a character that a URL must write as a %-escape";
    QTest::newRow("stray % in the folder")
        << QStringList{"ftp://example.org/100%/"}
        << "the folder holds a character that a URL must write as a %-escape";
    QTest::newRow("query") << QStringList{"ftp://example.org/?x=1"} << "after";
    QTest::newRow("two urls") << QStringList{"ftp://a.org", "ftp://b.org"} << "only one URL";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << "frobnicate";
    // A password is never shown, and no control character is sent.
    QTest::newRow("password with a query") << QStringList{"ftp://u:secret@host/?x"} << "after";
    QTest::newRow("password with a bad host")
        << QStringList{"ftp://u:secret@ho st/"} << "not a valid URL";
    QTest::newRow("password with a bad port")
        << QStringList{"ftp://u:secret@host:99999/"} << "not a valid URL";
    QTest::newRow("slash in the password")
        << QStringList{"ftp://u:se/secret@host/?x"} << "not a valid URL";
    QTest::newRow("stray % in the password")
        << QStringList{"ftp://u:secret%@host/"} << "the password holds a character";
    QTest::newRow("CR LF in the password")
        << QStringList{"ftp://anonymous:secret%0D%0ADELE%20%2Fpub%2Fa.txt@host/"} << "password";
    QTest::newRow("NEL in the password")
        << QStringList{"ftp://me:secret%C2%85@host/"} << "password";
    QTest::newRow("tab in the user name")
        << QStringList{"ftp://me%09you:secret@host/"} << "user name";
    QTest::newRow("DEL in the user name") << QStringList{"sftp://me%7F@host/"} << "user name";
    QTest::newRow("line separator in the folder")
        << QStringList{"ftp://host/a%E2%80%A8b/"} << "folder";
    QTest::newRow("NUL in the folder") << QStringList{"ftp://host/a%00b"} << "folder";
}

void TestCommandLine::unusableCommandLinesStopWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, said);
    const CommandLine line = readCommandLine(QStringList{QStringLiteral("tarlen")} + arguments);
    QCOMPARE(line.exitCode, std::optional<int>(2));
    QVERIFY2(line.output.contains(said), qPrintable(line.output));
    QVERIFY(line.output.contains(QStringLiteral("--help")));
    QVERIFY2(!line.output.contains(QStringLiteral("secret")), qPrintable(line.output));
    // Nothing of the URL parser's own account of what it read.
    QVERIFY2(!line.output.contains(QStringLiteral("scheme =")) &&
                 !line.output.contains(QStringLiteral("source was")),
             qPrintable(line.output));
    QVERIFY(!line.target);
}

void TestCommandLine::helpAndVersionStopWithZero() {
    const CommandLine help = readCommandLine({QStringLiteral("tarlen"), QStringLiteral("--help")});
    QCOMPARE(help.exitCode, std::optional<int>(0));
    QVERIFY(help.output.contains(QStringLiteral("sftp://")));
    QVERIFY(help.output.contains(QStringLiteral("--version")));
    QVERIFY(help.output.startsWith(QStringLiteral("Usage: tarlen ")));
    const CommandLine version = readCommandLine({QStringLiteral("tarlen"), QStringLiteral("-v")});
    QCOMPARE(version.exitCode, std::optional<int>(0));
    QCOMPARE(version.output, QStringLiteral("tarlen 9.8.7\n"));
    const CommandLine none = readCommandLine({QStringLiteral("tarlen")});
    QVERIFY(!none.exitCode && !none.target);
}

void TestCommandLine::savedProfileIsMatched_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("profile");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("host and user") << "ftp://me@files.example.org/" << 1 << "me"
                                   << "mine";
    QTest::newRow("host alone takes the profile's user") << "ftp://FILES.example.org" << 1 << "me"
                                                         << "mine";
    QTest::newRow("other user") << "ftp://you@files.example.org" << -1 << "you"
                                << "";
    QTest::newRow("other port") << "ftp://me@files.example.org:2121" << -1 << "me"
                                << "";
    QTest::newRow("port written out") << "ftp://me@files.example.org:21" << 1 << "me"
                                      << "mine";
    QTest::newRow("url's password wins") << "ftp://me:other@files.example.org" << 1 << "me"
                                         << "other";
    QTest::newRow("sftp profile on its port") << "sftp://me@files.example.org" << 2 << "me"
                                              << "ssh";
    QTest::newRow("implicit ftps fits no ftp profile")
        << "ftps://me@files.example.org" << -1 << "me"
        << "";
    QTest::newRow("profile typed with scheme") << "ftp://backup.example.org" << 3 << "bob"
                                               << "b";
    QTest::newRow("unknown host") << "ftp://other.example.org" << -1 << "anonymous"
                                  << "";
}

void TestCommandLine::savedProfileIsMatched() {
    QFETCH(QString, url);
    QFETCH(int, profile);
    QFETCH(QString, user);
    QFETCH(QString, password);
    HostProfiles profiles;
    profiles.Hosts = {
        {QStringLiteral("Anonymous"), QString(), QStringLiteral("anonymous"), QString()},
        {QStringLiteral("Work"), QStringLiteral("files.example.org"), QStringLiteral("me"),
         QStringLiteral("mine"), ServerProtocol::FtpTlsRequired},
        {QStringLiteral("Work SSH"), QStringLiteral("files.example.org"), QStringLiteral("me"),
         QStringLiteral("ssh"), ServerProtocol::Sftp},
        {QStringLiteral("Backup"), QStringLiteral("ftp://backup.example.org:21"),
         QStringLiteral("bob"), QStringLiteral("b"), ServerProtocol::PlainFtp},
    };
    profiles.iNumHosts = short(profiles.Hosts.size());
    QString error;
    const std::optional<LaunchTarget> target = parseLaunchUrl(url, &error);
    QVERIFY2(target, qPrintable(error));
    QCOMPARE(matchingProfile(profiles, *target), profile);
    const HostInfo host = launchHost(profiles, *target);
    QCOMPARE(host.sUser, user);
    QCOMPARE(host.sPW, password);
    if (profile >= 0)
        QCOMPARE(host.protocol, profiles.Hosts[profile].protocol);
}

// The real program: --version and a bad URL need no display at all.
void TestCommandLine::programAnswersWithoutADisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(TARLEN_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardOutput().startsWith("tarlen "));

    program.start(QStringLiteral(TARLEN_PROGRAM), {QStringLiteral("gopher://example.org")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    QVERIFY(program.readAllStandardError().contains("gopher://example.org"));

    // The toolkit's own options are its business, not an error.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(
        QStringLiteral(TARLEN_PROGRAM),
        {QStringLiteral("-style"), QStringLiteral("fusion"), QStringLiteral("--nonsense")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 2);
    QVERIFY(program.readAllStandardError().contains("nonsense"));
}

namespace {

// The soft and hard limits of core files of a running process, as
// /proc/<pid>/limits shows them ("Max core file size  0  0  bytes").
QByteArray coreLimits(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith("Max core file size"))
            return line.mid(int(qstrlen("Max core file size"))).simplified();
    return {};
}

} // namespace

// The program holds passwords: it writes no core file and is not dumpable,
// and the window still comes up and connects.
void TestCommandLine::programLeavesNoCoreDump() {
    // In a child of its own: this test must stay dumpable for the leak
    // checker, which follows its threads through ptrace.
    const pid_t child = fork();
    if (child == 0) {
        rlimit core{};
        const bool off = forbidCoreDumps() && getrlimit(RLIMIT_CORE, &core) == 0 &&
                         core.rlim_cur == 0 && core.rlim_max == 0 &&
                         prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        _exit(off ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    QTemporaryDir config;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QProcess program;
    program.setProcessEnvironment(env);
    // Nothing listens on port 1: the login fails at once and the window stays.
    program.start(QStringLiteral(TARLEN_PROGRAM), {QStringLiteral("ftp://127.0.0.1:1/pub/")});
    QVERIFY(program.waitForStarted(30000));
    QTRY_COMPARE_WITH_TIMEOUT(coreLimits(program.processId()), QByteArray("0 0 bytes"), 30000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished(30000);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
