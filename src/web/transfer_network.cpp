// The transfer's requests on Qt Network.
#include "mosaicon_config.h"
#include "web/http_reply.h"
#include "web/transfer_engine.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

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

class NetworkEngine final : public QObject, public TransferEngine {
    Q_OBJECT
public:
    void abandon() override { emit abandon_requested(); }
    Transfer::Result get(const QUrl& url, std::chrono::milliseconds limit) override;

signals:
    void abandon_requested();
};

Transfer::Result NetworkEngine::get(const QUrl& url, std::chrono::milliseconds limit)
{
    using Outcome = Transfer::Outcome;
    Transfer::Result result;
    // Qt's own client reads a chunk size that is no number as the last chunk, so a broken
    // reply would pass for a shorter whole one; the reply is read here instead.
    const bool tls = url.scheme() == u"https";
    const std::unique_ptr<QTcpSocket> socket = tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    HttpReplyReader reader(Transfer::REPLY_LIMIT);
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
    connect(this, &NetworkEngine::abandon_requested, &loop, [&] {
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

    deadline.start(limit);
    const quint16 port = static_cast<quint16>(url.port(tls ? 443 : 80));
    if (tls)
        static_cast<QSslSocket*>(socket.get())->connectToHostEncrypted(url.host(), port);
    else
        socket->connectToHost(url.host(), port);
    if (!ended)
        loop.exec();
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
        result.error = QStringLiteral("no answer within %1 s").arg(limit.count() / 1000.0);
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

}  // namespace

std::unique_ptr<TransferEngine> make_transfer_engine() { return std::make_unique<NetworkEngine>(); }

#include "transfer_network.moc"
