#include "web/transfer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Errors that Qt reports for an HTTP status of 400 and above; the answer itself is complete.
bool is_status_error(QNetworkReply::NetworkError e, int status)
{
    const int code = static_cast<int>(e);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499)
           || (e == QNetworkReply::ProtocolInvalidOperationError && status == 400);
}

bool is_no_answer(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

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

}  // namespace

Transfer::Transfer(std::function<QString()> base_address, QObject* parent)
    : QObject(parent), base_address_(std::move(base_address))
{
    setObjectName(QStringLiteral("Inet1"));
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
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
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A page is a few kilobytes: compressing it costs the server more than sending it.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply* reply = manager_.get(request);
    reply->setReadBufferSize(64 * 1024);

    bool timed_out = false, too_large = false, abandoned = false;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, reply, [&] {
        timed_out = true;
        reply->abort();
    });
    const auto abandon_link = connect(this, &Transfer::abandon_requested, reply, [&] {
        abandoned = true;
        reply->abort();
    });
    const auto outgrown = [&] {
        too_large = true;
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > REPLY_LIMIT)
            outgrown();
    });
    connect(reply, &QIODevice::readyRead, reply, [&] {
        if (too_large)
            return;
        result.body += reply->read(REPLY_LIMIT + 1 - result.body.size());
        if (result.body.size() > REPLY_LIMIT)
            outgrown();
    });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    deadline.start(limit_);
    ++waiting_;
    if (!reply->isFinished())
        loop.exec();
    --waiting_;
    // The program quitting ends every event loop, this one included.
    if (!reply->isFinished()) {
        abandoned = true;
        reply->abort();
    }

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    if (abandoned) {
        result.outcome = Outcome::abandoned;
        result.error = QStringLiteral("abandoned");
    } else if (timed_out) {
        result.outcome = Outcome::cannot_connect;
        result.error = QStringLiteral("no answer within %1 s").arg(limit_.count() / 1000.0);
    } else if (too_large) {
        result.outcome = Outcome::failed;
        result.error = QStringLiteral("the reply is larger than 1 MiB");
    } else if (result.status > 0 && (error == QNetworkReply::NoError || is_status_error(error, result.status))) {
        result.outcome = Outcome::answered;
        result.body += reply->readAll();
    } else {
        result.outcome = result.status == 0 && is_no_answer(error) ? Outcome::cannot_connect : Outcome::failed;
        result.error = reply->errorString();
    }
    if (result.body.size() > REPLY_LIMIT) {
        result.outcome = Outcome::failed;
        result.error = QStringLiteral("the reply is larger than 1 MiB");
    }
    if (result.outcome != Outcome::answered)
        result.body.clear();
    // The handlers above refer to this frame, which ends here.
    disconnect(abandon_link);
    reply->disconnect();
    reply->deleteLater();
    return result;
}
