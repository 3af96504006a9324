// The shared HTTP transfer and the wire together: a conversation with the real
// logo server, and a stub server's broken and hostile answers.
#include "protocol/addresses.h"
#include "protocol/logo_code.h"
#include "protocol/reply.h"
#include "support/logo_servers.h"
#include "web/server_address.h"
#include "web/transfer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

struct Page {
    protocol::RecordsRead read;
    std::int16_t page_no = -1;
    std::string page_count;
    std::vector<protocol::WebLogo> logos;
};

Page read_page(const Transfer::Result& r)
{
    Page p;
    p.read = protocol::parse_reply(r.body.toStdString(), p.page_no, p.page_count, p.logos);
    if (!p.logos.empty())
        p.logos.pop_back();
    return p;
}

}  // namespace

class TestWebTransfer : public QObject {
    Q_OBJECT
private slots:
    void conversation_with_the_logo_server()
    {
        RealLogoServer server;
        QVERIFY(!server.base().isEmpty());
        Transfer inet;
        const auto search = [&](std::int64_t offset, std::string keyword, std::string category) {
            const auto r = inet.get(server.base(), protocol::search_path(offset, keyword, category));
            [&] { QVERIFY(r.succeeded()); }();
            return read_page(r);
        };

        // A category's first page, then the next one.
        const Page first = search(0, "", "Nature");
        QVERIFY(first.read.ok);
        QCOMPARE(first.page_no, 1);
        QCOMPARE(first.logos.size(), std::size_t(25));
        QVERIFY(first.page_count != "1");
        const Page second = search(25, "", "Nature");
        QCOMPARE(second.page_no, 2);
        QVERIFY(!second.logos.empty());
        QVERIFY(second.logos.front().name != first.logos.front().name);

        // A keyword finds a logo by its name; taking it raises its count.
        const protocol::WebLogo taken = second.logos.back();
        const Page found = search(0, taken.name, "Other");
        QVERIFY(!found.logos.empty());
        QCOMPARE(found.logos.front().name, taken.name);
        QVERIFY(inet.get(server.base(), protocol::usage_path(taken.name)).succeeded());
        QCOMPARE(search(0, taken.name, "Other").logos.front().count, taken.count + 1);

        // An upload with awkward text is found by its keywords; its code cannot be used twice.
        const std::string code = protocol::new_logo_code();
        const std::string hex = "8" + std::string(250, '0') + "1";
        const auto upload = [&] {
            return inet.get(server.base(),
                            protocol::upload_path("Party", "Ånna & Bob", code, "sunset #1 50% beach", hex));
        };
        const auto done = upload();
        QCOMPARE(done.status, 200);
        QVERIFY(protocol::upload_accepted(done.status, done.body.toStdString()));
        const Page mine = search(0, "sunset beach", "Other");
        QCOMPARE(mine.logos.size(), std::size_t(1));
        QCOMPARE(mine.logos.front(), (protocol::WebLogo{code, 0, hex}));
        const auto refused = upload();
        QCOMPARE(refused.outcome, Transfer::Outcome::answered);
        QCOMPARE(refused.status, 409);
        QVERIFY(!protocol::upload_accepted(refused.status, refused.body.toStdString()));
        QVERIFY(QString::fromStdString(protocol::refusal_reason(refused.body.toStdString())).contains("taken"));
    }

    void broken_and_hostile_answers()
    {
        using O = Transfer::Outcome;
        using S = StubServer;
        const QByteArray garbage("\x01\x02*\xFF\xFE;;**\x00\x80", 12);
        const QString down = closed_address();
        const struct {
            const char* name;
            S::Script script;  // none: the request goes to `base`
            QString base;
            O outcome;
            int status;
            QByteArray body;
        } cases[] = {
            {"server down", nullptr, down, O::cannot_connect, 0, {}},
            {"not an http address", nullptr, "ftp://127.0.0.1", O::cannot_connect, 0, {}},
            {"no address at all", nullptr, "", O::cannot_connect, 0, {}},
            {"silent server", S::silent(), {}, O::cannot_connect, 0, {}},
            {"closed at once", S::reply("", true), {}, O::cannot_connect, 0, {}},
            {"empty reply", S::ok(""), {}, O::answered, 200, ""},
            {"garbage", S::ok(garbage), {}, O::answered, 200, garbage},
            {"cut off", S::reply("HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n1*1*abc"), {}, O::failed, 200, {}},
            {"no HTTP at all", S::reply("1*1*A*00*1;\r\n\r\n"), {}, O::cannot_connect, 0, {}},
            {"50 MB streamed", S::stream(50'000'000), {}, O::failed, 200, {}},
            {"50 MB announced", S::reply("HTTP/1.1 200 OK\r\nContent-Length: 50000000\r\n\r\n1*1*", false), {},
             O::failed, 200, {}},
            {"just over 1 MiB", S::ok(QByteArray(Transfer::REPLY_LIMIT + 1, ';')), {}, O::failed, 200, {}},
            {"exactly 1 MiB", S::ok(QByteArray(Transfer::REPLY_LIMIT, ';')), {}, O::answered, 200,
             QByteArray(Transfer::REPLY_LIMIT, ';')},
            {"HTTP 500", S::ok("internal error\n", "500 Internal Server Error"), {}, O::answered, 500,
             "internal error\n"},
            {"HTTP 409", S::ok("name L1 is already taken\n", "409 Conflict"), {}, O::answered, 409,
             "name L1 is already taken\n"},
            {"chunked", S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\n1*1*\r\n0\r\n\r\n"), {},
             O::answered, 200, "1*1*"},
            {"chunk size no number",
             S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n1*1*\r\n0\r\n\r\n"), {},
             O::failed, 200, {}},
            {"chunk longer than said",
             S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n1*1*\r\n0\r\n\r\n"), {},
             O::failed, 200, {}},
            {"chunks cut off", S::reply("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\n1*1*"), {},
             O::failed, 200, {}},
        };
        for (const auto& c : cases) {
            StubServer stub;
            stub.always(c.script);
            Transfer inet;
            inet.set_time_limit(500ms);
            const auto r = inet.get(c.script ? stub.base() : c.base, protocol::search_path(0, "", "Other"));
            const QByteArray what = QStringLiteral("%1: outcome %2, status %3, %4 bytes, %5")
                                        .arg(c.name)
                                        .arg(static_cast<int>(r.outcome))
                                        .arg(r.status)
                                        .arg(r.body.size())
                                        .arg(r.error)
                                        .toUtf8();
            QVERIFY2(r.outcome == c.outcome, what.constData());
            QVERIFY2(r.status == c.status, what.constData());
            QVERIFY2(r.body == c.body, what.constData());
            QVERIFY2(!inet.executing(), what.constData());
            if (c.script)
                QVERIFY2(stub.targets().value(0) == "/down.php?od_poz=0&cat=Other", what.constData());
        }
    }

    void server_address_comes_from_the_settings()
    {
        QTemporaryDir folder;
        const QString ini = folder.filePath("TELORIKA.ini");
        auto settings = make_settings_store(ini);
        QCOMPARE(server_address(*settings), QStringLiteral("http://127.0.0.1:8350"));
        settings->set_value("Web", "Server", " http://logos.example:8080 ");
        QCOMPARE(server_address(*make_settings_store(ini)), QStringLiteral("http://logos.example:8080"));
        QVERIFY(QFile::exists(ini));
        settings->set_value("Web", "Server", "");
        QCOMPARE(server_address(*settings), QStringLiteral("http://127.0.0.1:8350"));
    }

    void the_server_setting_counts_from_the_next_request()
    {
        QTemporaryDir folder;
        const QString ini = folder.filePath("TELORIKA.ini");
        auto settings = make_settings_store(ini);
        StubServer first, second;
        first.always(StubServer::ok("OK"));
        second.always(StubServer::ok("OK"));
        settings->set_value("Web", "Server", first.base());
        Transfer inet([&] { return server_address(*settings); });
        QVERIFY(inet.get(protocol::usage_path("a")).succeeded());
        // The user edits the file while the editor runs.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("; edited by hand\n[Web]\nServer=" + second.base().toUtf8() + "\n");
        file.close();
        QVERIFY(inet.get(protocol::usage_path("b")).succeeded());
        QCOMPARE(first.targets(), QStringList{"/used.php?name=a"});
        QCOMPARE(second.targets(), QStringList{"/used.php?name=b"});
    }

    void the_time_limit_is_never_cut_short()
    {
        // Limits that a coarse timer would round to an earlier tick.
        for (const auto limit : {333ms, 777ms, 1111ms}) {
            StubServer stub;
            stub.always(StubServer::silent());
            Transfer inet;
            inet.set_time_limit(limit);
            QElapsedTimer clock;
            clock.start();
            const auto r = inet.get(stub.base(), protocol::usage_path("x"));
            const qint64 waited = clock.elapsed();
            QCOMPARE(r.outcome, Transfer::Outcome::cannot_connect);
            QVERIFY2(waited >= limit.count(), qPrintable(QStringLiteral("%1 ms for %2").arg(waited).arg(limit.count())));
        }
    }

    void reasons_are_one_plain_line()
    {
        using O = Transfer::Outcome;
        const auto result = [](int status, QByteArray body, QByteArray type) {
            Transfer::Result r;
            r.outcome = O::answered;
            r.status = status;
            r.body = std::move(body);
            r.content_type = std::move(type);
            return r;
        };
        const struct {
            Transfer::Result r;
            QString reason;
        } cases[] = {
            {result(400, " from is longer than 64 characters \r\nmore\n", "text/plain"),
             "from is longer than 64 characters"},
            {result(400, "odd\tspacing\x01here", "text/plain; charset=utf-8"), "odd spacing here"},
            {result(409, "Ä taken", ""), QStringLiteral("Ä taken")},
            {result(503, "<html><body><h1>503 Service Unavailable</h1>\n", "text/html"), "HTTP status 503"},
            {result(500, "\n", "text/plain"), "HTTP status 500"},
            {result(400, QByteArray(1000, 'x'), "text/plain"), QString(199, 'x') + QChar(0x2026)},
        };
        for (const auto& c : cases)
            QCOMPARE(c.r.reason(), c.reason);
    }

    void abandoning_ends_the_wait()
    {
        StubServer stub;
        Transfer inet;
        // The stub sees the request while the transfer waits, and abandons it there.
        stub.then([&inet](QTcpSocket&) { inet.abandon(); });
        const auto r = inet.get(stub.base(), protocol::usage_path("x"));
        QCOMPARE(r.outcome, Transfer::Outcome::abandoned);
        QVERIFY(!inet.executing());

        // Quitting the program ends every event loop, the wait's included,
        // and so the program's own loop, in which the wait runs here.
        stub.then([&inet](QTcpSocket&) {
            QVERIFY(inet.executing());
            QCoreApplication::quit();
        });
        Transfer::Outcome outcome = Transfer::Outcome::answered;
        QTimer::singleShot(0, [&] { outcome = inet.get(stub.base(), protocol::usage_path("y")).outcome; });
        QCoreApplication::exec();
        QCOMPARE(outcome, Transfer::Outcome::abandoned);
    }
};

QTEST_MAIN(TestWebTransfer)
#include "test_web_transfer.moc"
