#include "TAVO_mgr_clientSettings.h"
#include "TAVO_mgr_streamRequest.h"
#include "TAVO_mgr_streamSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString fixedQuery = QStringLiteral("src=1&vcodec=mpeg2&acodec=aac&res=720p&fps=30&bitrate=3&protocol=hpd");

QByteArray boxKey()
{
    QFile file(QStringLiteral(TAVO_SOURCE_DIR "/tools/boxsim/data/box_pubkey.b64"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QByteArray record(const QByteArray &host)
{
    return "|g0|" + host + "|https|0|" + boxKey();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class tst_streamRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void streamUrl_data();
    void streamUrl();
    void queryFollowsTheBoxsSettings_data();
    void queryFollowsTheBoxsSettings();
    void knownHostsLineIsOneRecordWithTheBoxKey();
    void pinning_data();
    void pinning();
    void freshHomeGetsFolderAndOneLine();
    void missingHomeIsNotCreated();
    void unusableFolderOrFileIsSkipped_data();
    void unusableFolderOrFileIsSkipped();
    void hostWithBlanksIsNotPinned();
    void simultaneousClientsLeaveWholeLines_data();
    void simultaneousClientsLeaveWholeLines();
};

void tst_streamRequest::streamUrl_data()
{
    QTest::addColumn<QString>("encryption");
    QTest::addColumn<QString>("streamingPort");
    QTest::addColumn<QString>("expected");

    const QString plain = QStringLiteral("http://127.0.0.2:8080/?") + fixedQuery;
    const QString encrypted = QStringLiteral("https://admin:5820417369@127.0.0.2:8194/?") + fixedQuery;
    QTest::newRow("empty") << QString() << "8080" << plain;
    QTest::newRow("AES128") << "AES128" << "8080" << encrypted;
    QTest::newRow("AES128 ignores streamingPort") << "AES128" << "9999" << encrypted;
    QTest::newRow("AES128 on port 8194 too") << "AES128" << "8194" << encrypted;
    QTest::newRow("aes128") << "aes128" << "8080" << plain;
    QTest::newRow("Aes128") << "Aes128" << "8080" << plain;
    QTest::newRow("AES128 with blank") << "AES128 " << "8080" << plain;
    QTest::newRow("other") << "AES256" << "8080" << plain;
    QTest::newRow("plain on other port") << "none" << "9000"
                                         << QStringLiteral("http://127.0.0.2:9000/?") + fixedQuery;
    QTest::newRow("port with another host after it") << "none" << "8080@127.0.0.9" << QString();
    QTest::newRow("port with a line feed") << "none" << "8080\n" << QString();
    QTest::newRow("port beyond the last") << "none" << "65536" << QString();
}

void tst_streamRequest::streamUrl()
{
    QFETCH(QString, encryption);
    QFETCH(QString, streamingPort);
    QFETCH(QString, expected);

    TAVO_SERVER server;
    server.host = QStringLiteral("127.0.0.2");
    server.port = QStringLiteral("49152");
    server.tavoStreamer.streamingPort = streamingPort;
    server.tavoStreamer.encryption = encryption;

    QCOMPARE(TAVO_mgr_streamRequest::streamUrl(server), expected);
    // The terminal's line: the password masked, the rest as it is.
    QCOMPARE(TAVO_mgr_streamRequest::shownStreamUrl(server),
             QString(expected).replace(QLatin1String("admin:5820417369@"), QLatin1String("admin:*****@")));
    QCOMPARE(TAVO_mgr_streamRequest::isEncrypted(server), expected.startsWith(QLatin1String("https:")));
    QCOMPARE(TAVO_mgr_streamRequest::query(TAVO_mgr_streamSettings()), fixedQuery);
}

// What the settings file holds for a box (videoCodec, audioCodec, resolution, framerate,
// bitrate; empty: nothing) and what a command was given for this run, as its options read them.
void tst_streamRequest::queryFollowsTheBoxsSettings_data()
{
    QTest::addColumn<QStringList>("remembered");
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("query");
    const QStringList none{"", "", "", "", ""};
    QTest::newRow("nothing remembered") << none << none << fixedQuery;
    QTest::newRow("H.264") << QStringList{"H.264", "", "", "", ""} << none
                           << "src=1&vcodec=h264&acodec=aac&res=720p&fps=30&bitrate=3&protocol=hpd";
    QTest::newRow("every setting") << QStringList{"H.264", "AAC", "1080i", "60", "1.5"} << none
                                   << "src=1&vcodec=h264&acodec=aac&res=1080i&fps=60&bitrate=1.5&protocol=hpd";
    QTest::newRow("first items") << QStringList{"MPEG-2", "AAC", "480i", "24", "1.5"} << none
                                 << "src=1&vcodec=mpeg2&acodec=aac&res=480i&fps=24&bitrate=1.5&protocol=hpd";
    QTest::newRow("last items") << QStringList{"H.264", "AAC", "1080i", "60", "6"} << none
                                << "src=1&vcodec=h264&acodec=aac&res=1080i&fps=60&bitrate=6&protocol=hpd";
    // The file holds the items' own texts: anything else is the default, and never reaches the box.
    QTest::newRow("request value, not an item") << QStringList{"h264", "", "", "", ""} << none << fixedQuery;
    QTest::newRow("item in other case") << QStringList{"h.264", "aac", "720P", "", ""} << none << fixedQuery;
    QTest::newRow("more for the request") << QStringList{"", "", "1080i&src=2", "60 ", "4.5\n"} << none << fixedQuery;
    QTest::newRow("not offered") << QStringList{"HEVC", "MP3", "2160p", "29.97", "1,5"} << none << fixedQuery;
    QTest::newRow("one bad among good") << QStringList{"H.264", "", "4K", "25", ""} << none
                                        << "src=1&vcodec=h264&acodec=aac&res=720p&fps=25&bitrate=3&protocol=hpd";
    // A command's options go before what is remembered, each on its own.
    QTest::newRow("given over remembered") << QStringList{"H.264", "", "1080i", "60", ""}
                                           << QStringList{"", "", "", "25", "6"}
                                           << "src=1&vcodec=h264&acodec=aac&res=1080i&fps=25&bitrate=6&protocol=hpd";
    QTest::newRow("given MPEG-2 over H.264") << QStringList{"H.264", "", "", "", ""}
                                             << QStringList{"mpeg2", "", "", "", ""} << fixedQuery;
}

void tst_streamRequest::queryFollowsTheBoxsSettings()
{
    QFETCH(QStringList, remembered);
    QFETCH(QStringList, given);
    QFETCH(QString, query);
    // A box of its own for each row.
    const QString udn = QStringLiteral("box-%1").arg(QString::fromLatin1(QTest::currentDataTag()).toUtf8().toHex());
    TAVO_mgr_streamSettings::Given givenSettings;
    for (int setting = 0; setting < TAVO_mgr_streamSettings::settingCount; ++setting) {
        const auto &kind = TAVO_mgr_streamSettings::kinds()[setting];
        if (!remembered.at(setting).isEmpty())
            TAVO_mgr_clientSettings::setStreamSettingFor(udn, kind.name, remembered.at(setting));
        if (!given.at(setting).isEmpty())
            givenSettings[setting] = TAVO_mgr_streamSettings::indexOf(TAVO_mgr_streamSettings::Setting(setting), given.at(setting));
    }
    TAVO_SERVER server;
    server.host = QStringLiteral("127.0.0.2");
    server.tavoStreamer.streamingPort = QStringLiteral("8080");
    server.device.UDN = udn;

    TAVO_mgr_streamSettings::giveForThisRun(givenSettings);
    const QString url = TAVO_mgr_streamRequest::streamUrl(server);
    TAVO_mgr_streamSettings::giveForThisRun({});

    QCOMPARE(url, QStringLiteral("http://127.0.0.2:8080/?") + query);
    // What the window's dialog keeps comes back as it was chosen.
    TAVO_mgr_streamSettings::forBox(udn).rememberFor(udn + QLatin1String("-again"));
    QCOMPARE(TAVO_mgr_streamRequest::query(TAVO_mgr_streamSettings::forBox(udn + QLatin1String("-again"))),
             TAVO_mgr_streamRequest::query(TAVO_mgr_streamSettings::forBox(udn)));
}

void tst_streamRequest::knownHostsLineIsOneRecordWithTheBoxKey()
{
    QCOMPARE(boxKey().size(), 392);
    QCOMPARE(TAVO_mgr_streamRequest::knownHostsLine(QStringLiteral("127.0.0.2")).toLatin1(), record("127.0.0.2"));
}

// Runs pinBoxKey for 127.0.0.2 on a known-hosts file that holds `before`.
void tst_streamRequest::pinning_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    const QByteArray line = record("127.0.0.2") + '\n';
    const QByteArray others = "|g0|10.0.0.9|https|0|AAAA\n# a comment\n\n|g0|127.0.0.3|https|0|" + boxKey() + '\n';
    QTest::newRow("empty file") << QByteArray() << line;
    QTest::newRow("other lines kept byte for byte") << others << others + line;
    QTest::newRow("same line already there") << others + line << others + line;
    QTest::newRow("same line among others") << line + others << line + others;
    QTest::newRow("same host with another key")
        << QByteArray("|g0|127.0.0.2|https|0|BBBB\n") << QByteArray("|g0|127.0.0.2|https|0|BBBB\n") + line;
    QTest::newRow("host that only starts the same")
        << QByteArray("|g0|127.0.0.20|https|0|") + boxKey() + '\n'
        << QByteArray("|g0|127.0.0.20|https|0|") + boxKey() + '\n' + line;
    QTest::newRow("token starting with the line counts") << record("127.0.0.2") + "|x y\n" << record("127.0.0.2") + "|x y\n";
    QTest::newRow("line after blanks on a line counts") << "a b " + line << "a b " + line;
    QTest::newRow("last line without line feed is ended first")
        << QByteArray("|g0|10.0.0.9|https|0|AAAA") << QByteArray("|g0|10.0.0.9|https|0|AAAA\n") + line;
}

void tst_streamRequest::pinning()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);

    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral(".gnutls")));
    const QString path = home.path() + QStringLiteral("/.gnutls/known_hosts");
    writeFile(path, before);

    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2"), home.path());
    QCOMPARE(readAll(path), after);

    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2"), home.path());
    QCOMPARE(readAll(path), after);
}

void tst_streamRequest::freshHomeGetsFolderAndOneLine()
{
    QTemporaryDir home;
    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2"), home.path());

    QVERIFY(QFileInfo(home.path() + QStringLiteral("/.gnutls")).isDir());
    QCOMPARE(readAll(home.path() + QStringLiteral("/.gnutls/known_hosts")), record("127.0.0.2") + '\n');
}

void tst_streamRequest::missingHomeIsNotCreated()
{
    QTemporaryDir parent;
    const QString home = parent.path() + QStringLiteral("/nobody");
    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2"), home);
    QVERIFY(!QFileInfo::exists(home));
}

void tst_streamRequest::unusableFolderOrFileIsSkipped_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::addColumn<bool>("blockerIsFolder");

    QTest::newRow(".gnutls is a file") << ".gnutls" << false;
    QTest::newRow("known_hosts is a folder") << ".gnutls/known_hosts" << true;
}

void tst_streamRequest::unusableFolderOrFileIsSkipped()
{
    QFETCH(QString, blocker);
    QFETCH(bool, blockerIsFolder);

    QTemporaryDir home;
    const QString path = home.path() + QLatin1Char('/') + blocker;
    if (blockerIsFolder)
        QVERIFY(QDir().mkpath(path));
    else
        writeFile(path, "kept");

    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2"), home.path());

    QCOMPARE(QFileInfo(path).isDir(), blockerIsFolder);
    if (!blockerIsFolder)
        QCOMPARE(readAll(path), QByteArray("kept"));
}

// A host text that could split the record or smuggle in a record of its own is never written.
void tst_streamRequest::hostWithBlanksIsNotPinned()
{
    QTemporaryDir home;
    TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("127.0.0.2|https|0|AAAA\n|g0|evil"), home.path());
    TAVO_mgr_streamRequest::pinBoxKey(QString(), home.path());
    QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/.gnutls/known_hosts")));
}

// Several clients pinning at the same moment: every record arrives whole, on a line of its own,
// and a host that all of them pin is recorded once.
void tst_streamRequest::simultaneousClientsLeaveWholeLines_data()
{
    QTest::addColumn<int>("distinctHosts");
    QTest::newRow("every client its own box") << 48;
    QTest::newRow("every client the same box") << 1;
    QTest::newRow("clients share a few boxes") << 5;
}

void tst_streamRequest::simultaneousClientsLeaveWholeLines()
{
    QFETCH(int, distinctHosts);
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral(".gnutls")));
    const int clients = 48;
    QList<pid_t> children;
    for (int i = 0; i < clients; ++i) {
        const pid_t child = fork();
        if (child == 0) {
            TAVO_mgr_streamRequest::pinBoxKey(QStringLiteral("10.0.0.%1").arg(i % distinctHosts), home.path());
            _exit(0);
        }
        QVERIFY(child > 0);
        children.append(child);
    }
    for (pid_t child : children)
        QCOMPARE(waitpid(child, nullptr, 0), child);

    const QByteArray content = readAll(home.path() + QStringLiteral("/.gnutls/known_hosts"));
    QVERIFY(content.endsWith('\n'));
    QList<QByteArray> lines = content.split('\n');
    lines.removeLast();
    QCOMPARE(lines.size(), distinctHosts);
    QSet<QByteArray> expected;
    for (int i = 0; i < distinctHosts; ++i)
        expected.insert(record("10.0.0." + QByteArray::number(i)));
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()), expected);
}

QTEST_GUILESS_MAIN(tst_streamRequest)
#include "tst_streamRequest.moc"
