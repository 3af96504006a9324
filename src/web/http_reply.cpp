#include "web/http_reply.h"

#include <QList>

#include <algorithm>

namespace {

// A head is a few hundred bytes; past this the peer is not sending one.
constexpr qsizetype HEAD_LIMIT = 64 * 1024;

bool is_hex_digits(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 15)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool is_digits(const QByteArray& text)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

}  // namespace

HttpReplyReader::State HttpReplyReader::feed(const QByteArray& bytes)
{
    if (state_ != State::reading || bytes.isEmpty())
        return state_;
    started_ = true;
    in_ += bytes;
    read();
    return state_;
}

HttpReplyReader::State HttpReplyReader::closed()
{
    if (state_ != State::reading)
        return state_;
    if (part_ == Part::body_to_close) {
        state_ = State::complete;
        return state_;
    }
    if (part_ == Part::head && !in_.startsWith("HTTP/"))
        no_http_ = true;
    return fail(part_ == Part::head ? QStringLiteral("the connection closed before the reply's head ended")
                                    : QStringLiteral("the connection closed before the reply's body ended"));
}

HttpReplyReader::State HttpReplyReader::fail(const QString& problem)
{
    state_ = State::malformed;
    problem_ = problem;
    in_.clear();
    return state_;
}

void HttpReplyReader::take_body(qsizetype n)
{
    if (body_.size() + n > body_limit_) {
        state_ = State::too_large;
        in_.clear();
        return;
    }
    body_ += in_.left(n);
    in_.remove(0, n);
}

bool HttpReplyReader::read_head(qsizetype end)
{
    const QList<QByteArray> lines = in_.left(end).split('\n');
    in_.remove(0, end + 4);
    const QList<QByteArray> status_line = lines.value(0).trimmed().split(' ');
    const QByteArray code = status_line.value(1);
    if (!status_line.value(0).startsWith("HTTP/"))
        no_http_ = true;
    if (!status_line.value(0).startsWith("HTTP/1.") || code.size() != 3 || !is_digits(code)) {
        fail(QStringLiteral("the reply's first line is no HTTP status line"));
        return false;
    }
    status_ = code.toInt();
    QByteArray length, encoding;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) {
            fail(QStringLiteral("the reply's head holds a line that is no field"));
            return false;
        }
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            if (!is_digits(value) || (!length.isEmpty() && length != value)) {
                fail(QStringLiteral("the reply's length is no number"));
                return false;
            }
            length = value;
        } else if (name == "transfer-encoding") {
            encoding += encoding.isEmpty() ? value : ", " + value;
        } else if (name == "content-type") {
            content_type_ = value;
        }
    }
    // An interim answer comes before the real one.
    if (status_ >= 100 && status_ < 200) {
        status_ = 0;
        content_type_.clear();
        return true;
    }
    if (!encoding.isEmpty()) {
        if (encoding.toLower() != "chunked") {
            fail(QStringLiteral("the reply's transfer encoding %1 is not chunked").arg(QString::fromLatin1(encoding)));
            return false;
        }
        part_ = Part::chunk_size;
    } else if (status_ == 204 || status_ == 304) {
        state_ = State::complete;
    } else if (!length.isEmpty()) {
        left_ = length.toLongLong();
        if (left_ > body_limit_) {
            state_ = State::too_large;
            return false;
        }
        part_ = Part::sized_body;
        if (left_ == 0)
            state_ = State::complete;
    } else {
        part_ = Part::body_to_close;
    }
    return true;
}

void HttpReplyReader::read()
{
    while (state_ == State::reading) {
        switch (part_) {
        case Part::head: {
            const qsizetype end = in_.indexOf("\r\n\r\n");
            if (end < 0) {
                if (in_.size() >= 5 && !in_.startsWith("HTTP/")) {
                    no_http_ = true;
                    fail(QStringLiteral("the answer is no HTTP"));
                } else if (in_.size() > HEAD_LIMIT) {
                    fail(QStringLiteral("the reply's head is too long"));
                }
                return;
            }
            if (!read_head(end))
                return;
            break;
        }
        case Part::sized_body: {
            const qsizetype n = std::min<qint64>(left_, in_.size());
            take_body(n);
            left_ -= n;
            if (state_ == State::reading && left_ == 0)
                state_ = State::complete;
            return;
        }
        case Part::body_to_close:
            take_body(in_.size());
            return;
        case Part::chunk_size: {
            const qsizetype end = in_.indexOf("\r\n");
            if (end < 0) {
                if (in_.size() > 1024)
                    fail(QStringLiteral("a chunk's size line is too long"));
                return;
            }
            QByteArray size = in_.left(end);
            in_.remove(0, end + 2);
            if (const qsizetype extension = size.indexOf(';'); extension >= 0)
                size.truncate(extension);
            size = size.trimmed();
            if (!is_hex_digits(size)) {
                fail(QStringLiteral("a chunk's size is no number"));
                return;
            }
            left_ = size.toLongLong(nullptr, 16);
            part_ = left_ == 0 ? Part::trailer : Part::chunk_data;
            break;
        }
        case Part::chunk_data: {
            const qsizetype n = std::min<qint64>(left_, in_.size());
            take_body(n);
            left_ -= n;
            if (state_ != State::reading || left_ > 0)
                return;
            part_ = Part::chunk_end;
            break;
        }
        case Part::chunk_end:
            if (in_.size() < 2)
                return;
            if (!in_.startsWith("\r\n")) {
                fail(QStringLiteral("a chunk is longer than its size says"));
                return;
            }
            in_.remove(0, 2);
            part_ = Part::chunk_size;
            break;
        case Part::trailer: {
            const qsizetype end = in_.indexOf("\r\n");
            if (end < 0) {
                if (in_.size() > HEAD_LIMIT)
                    fail(QStringLiteral("the reply's trailer is too long"));
                return;
            }
            const bool last = end == 0;
            in_.remove(0, end + 2);
            if (last)
                state_ = State::complete;
            break;
        }
        }
    }
}
