#include "web/transfer.h"

#include "mosaicon_config.h"
#include "protocol/reply.h"
#include "web/http_reply.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

QUrl address(QString base, const std::string& path)
{
    while (base.endsWith(u'/'))
        base.chop(1);
    // The path is encoded already; the base is taken as the user wrote it.
    const QUrl url(base + QString::fromLatin1(path.data(), static_cast<qsizetype>(path.size())), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

// One GET on a connection of its own, which closes after the reply: nothing is
// left over to be read as the next request's answer.
QByteArray request_for(const QUrl& url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return "GET " + url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
           + " HTTP/1.1\r\nHost: " + host
           + "\r\nUser-Agent: Mosaicon/" MOSAICON_VERSION
             "\r\nAccept: text/plain, */*\r\n"
             // A page is a few kilobytes: compressing it costs the server more than sending it.
             "Accept-Encoding: identity\r\n"
             "Connection: close\r\n\r\n";
}

bool is_plain_text(const QByteArray& content_type)
{
    const QByteArray type = content_type.split(';').value(0).trimmed().toLower();
    return type.isEmpty() || type == "text/plain";
}

}  // namespace

QString Transfer::Result::reason() const
{
    // One line of a status, however long the server's line is.
    constexpr qsizetype MAX_CHARS = 200;
    QString line;
    if (outcome == Outcome::answered && is_plain_text(content_type))
        line = QString::fromStdString(protocol::refusal_reason(body.toStdString()));
    for (QChar& c : line)
        if (!c.isPrint())
            c = u' ';
    if (line.size() > MAX_CHARS)
        line = line.left(MAX_CHARS - 1) + QChar(0x2026);
    return line.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : line;
}

Transfer::Transfer(std::function<QString()> base_address, QObject* parent)
    : QObject(parent), base_address_(std::move(base_address))
{
    setObjectName(QStringLiteral("Inet1"));
}

Transfer::~Transfer() { abandon(); }

void Transfer::abandon() { emit abandon_requested(); }

Transfer::Result Transfer::get(const QString& base, const std::string& path)
{
    Result result;
    const QUrl url = address(base, path);
    if (url.isEmpty()) {
        result.outcome = Outcome::cannot_connect;
        result.error = QStringLiteral("the server address \"%1\" is no http address").arg(base);
        return result;
    }
    // Qt's own client reads a chunk size that is no number as the last chunk, so a broken
    // reply would pass for a shorter whole one; the reply is read here instead.
    const bool tls = url.scheme() == u"https";
    const std::unique_ptr<QTcpSocket> socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    HttpReplyReader reader(REPLY_LIMIT);
    bool timed_out = false, abandoned = false, ended = false;
    QString socket_error;
    QEventLoop loop;
    const auto end = [&] {
        ended = true;
        loop.quit();
    };
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the limit is a promise to the user.
    deadline.setTimerType(Qt::PreciseTimer);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        end();
    });
    connect(this, &Transfer::abandon_requested, &loop, [&] {
        abandoned = true;
        end();
    });
    const QByteArray request = request_for(url);
    const auto send = [&] { socket->write(request); };
    if (tls)
        connect(static_cast<QSslSocket*>(socket.get()), &QSslSocket::encrypted, &loop, send);
    else
        connect(socket.get(), &QTcpSocket::connected, &loop, send);
    connect(socket.get(), &QIODevice::readyRead, &loop, [&] {
        if (reader.feed(socket->readAll()) != HttpReplyReader::State::reading)
            end();
    });
    connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
        reader.feed(socket->readAll());
        reader.closed();
        end();
    });
    connect(socket.get(), &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        // A close is the end of a reply read to the close; disconnected reads it.
        if (e == QAbstractSocket::RemoteHostClosedError)
            return;
        socket_error = socket->errorString();
        end();
    });

    deadline.start(limit_);
    ++waiting_;
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    if (!ended)
        loop.exec();
    --waiting_;
    // The program quitting ends every event loop, this one included.
    if (!ended)
        abandoned = true;
    socket->disconnect();
    socket->abort();

    using State = HttpReplyReader::State;
    result.status = reader.status();
    if (abandoned) {
        result.outcome = Outcome::abandoned;
        result.error = QStringLiteral("abandoned");
    } else if (timed_out) {
        result.outcome = Outcome::cannot_connect;
        result.error = QStringLiteral("no answer within %1 s").arg(limit_.count() / 1000.0);
    } else if (reader.state() == State::too_large) {
        result.outcome = Outcome::failed;
        result.error = QStringLiteral("the reply is larger than 1 MiB");
    } else if (reader.state() == State::complete) {
        result.outcome = Outcome::answered;
        result.body = reader.body();
        result.content_type = reader.content_type();
    } else {
        // Nothing, or nothing that speaks HTTP, came back: that is no answer.
        const bool no_answer = !reader.started() || reader.no_http();
        result.outcome = no_answer ? Outcome::cannot_connect : Outcome::failed;
        result.error = !socket_error.isEmpty() ? socket_error
                       : !reader.problem().isEmpty() ? reader.problem()
                                                     : QStringLiteral("the server closed the connection");
    }
    return result;
}
