// Logo servers for the web tests: the real mosaicon-server started on a free
// loopback port, and a stub that answers each request as the test scripts it.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <vector>

// The base address of a loopback port.
inline QString loopback_address(quint16 port) { return QStringLiteral("http://127.0.0.1:%1").arg(port); }

// A loopback address where nothing listens: a port that was free a moment ago.
inline QString closed_address()
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    return loopback_address(closed.serverPort());
}

// mosaicon-server on a database of its own: by default a fresh one of its
// sample logos, in a folder that goes with the server.
class RealLogoServer {
public:
    explicit RealLogoServer(const QString& db = {})
    {
        process_.setProgram(QStringLiteral(MOSAICON_SERVER));
        process_.setArguments({"--db", db.isEmpty() ? dir_.filePath("logos.db") : db, "--port", "0"});
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start();
        // The start-up line names the port it took.
        const QRegularExpression serving(QStringLiteral("at (http://[0-9.]+:[0-9]+)"));
        QByteArray seen;
        QDeadlineTimer deadline(20000);
        while (base_.isEmpty() && !deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            process_.waitForReadyRead(100);
            seen += process_.readAll();
            if (const auto m = serving.match(QString::fromUtf8(seen)); m.hasMatch())
                base_ = m.captured(1);
        }
        if (base_.isEmpty())
            qWarning("mosaicon-server did not start: %s", seen.constData());
    }
    ~RealLogoServer()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(1000);
    }
    RealLogoServer(const RealLogoServer&) = delete;
    RealLogoServer& operator=(const RealLogoServer&) = delete;

    // e.g. "http://127.0.0.1:40123"; empty when the server did not start.
    QString base() const { return base_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString base_;
};

// A server on loopback that reads each request's head and then does what the
// next script says: write a reply, stay silent, or stream without end.
class StubServer {
public:
    using Script = std::function<void(QTcpSocket&)>;

    StubServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { read_from(*s); });
        });
    }

    QString base() const { return loopback_address(server_.serverPort()); }
    // Each request takes the next script; once they are used up, the fallback
    // answers (Qt sends a request again when its connection closes unanswered).
    void then(Script s) { scripts_.push_back(std::move(s)); }
    void always(Script s) { fallback_ = std::move(s); }
    // A fallback that answers 200 with the body a function makes of the request's target.
    void answer(std::function<QByteArray(const QString& target)> body)
    {
        always([this, body](QTcpSocket& s) { ok(body(targets_.back()))(s); });
    }
    // The request targets seen so far, e.g. "/down.php?od_poz=0&cat=Other".
    const QStringList& targets() const { return targets_; }

    // Scripts.
    static Script reply(QByteArray raw, bool close = true)
    {
        return [raw, close](QTcpSocket& s) {
            s.write(raw);
            if (close)
                s.disconnectFromHost();
        };
    }
    static Script ok(const QByteArray& body, const QByteArray& status = "200 OK",
                     const QByteArray& content_type = "text/plain")
    {
        return reply("HTTP/1.1 " + status + "\r\nContent-Type: " + content_type + "\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    static Script silent()
    {
        return [](QTcpSocket&) {};
    }
    // A close-delimited body of `size` bytes of `fill`, written in pieces as the socket drains.
    static Script stream(qint64 size, char fill = '1')
    {
        return [size, fill](QTcpSocket& s) {
            s.write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            auto left = std::make_shared<qint64>(size);
            const QByteArray piece(64 * 1024, fill);
            auto more = [&s, left, piece] {
                if (*left <= 0 || s.bytesToWrite() > 4 * piece.size())
                    return;
                const qint64 n = std::min<qint64>(*left, piece.size());
                *left -= n;
                s.write(piece.constData(), n);
                if (*left <= 0)
                    s.disconnectFromHost();
            };
            QObject::connect(&s, &QTcpSocket::bytesWritten, &s, more);
            more();
        };
    }

private:
    void read_from(QTcpSocket& s)
    {
        QByteArray& head = heads_[&s];
        head += s.readAll();
        // One request per connection: what follows its head is not read.
        if (answered_.contains(&s) || head.indexOf("\r\n\r\n") < 0)
            return;
        answered_.insert(&s);
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        targets_ << QString::fromLatin1(first.value(1));
        Script script = fallback_;
        if (!scripts_.empty()) {
            script = std::move(scripts_.front());
            scripts_.erase(scripts_.begin());
        }
        if (script)
            script(s);
    }

    QTcpServer server_;
    std::vector<Script> scripts_;
    Script fallback_;
    QStringList targets_;
    std::map<QTcpSocket*, QByteArray> heads_;
    std::set<QTcpSocket*> answered_;
};
