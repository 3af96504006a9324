#include "web/transfer.h"

#include "protocol/reply.h"
#include "web/transfer_engine.h"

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

void Transfer::abandon()
{
    emit abandon_requested();
    if (engine_)
        engine_->abandon();
}

Transfer::Result Transfer::get(const QString& base, const std::string& path)
{
    Result result;
    const QUrl url = address(base, path);
    if (url.isEmpty()) {
        result.outcome = Outcome::cannot_connect;
        result.error = QStringLiteral("the server address \"%1\" is no http address").arg(base);
        return result;
    }
    ++waiting_;
    struct Waiting {
        int& count;
        ~Waiting() { --count; }
    } waiting{waiting_};
    try {
        if (!engine_)
            engine_ = make_transfer_engine();
    } catch (const std::runtime_error& e) {
        result.outcome = Outcome::failed;
        result.error = QStringLiteral("the network cannot be used: ") + QString::fromUtf8(e.what());
        return result;
    }
    return engine_->get(url, limit_);
}
