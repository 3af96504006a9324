// Reads an HTTP/1.1 reply from the bytes of its connection, strictly: a reply whose
// framing is broken (a chunk size that is no number, a chunk longer or shorter than
// said, a body cut off) is malformed, never a shorter whole one. The transfer feeds
// it what the socket gives; the reading knows nothing of sockets.
#pragma once

#include <QByteArray>
#include <QString>

class HttpReplyReader {
public:
    enum class State {
        reading,    // more bytes are needed
        complete,   // the reply is whole
        malformed,  // the bytes are no well-formed reply; `problem` says why
        too_large,  // the body outgrows the limit
    };

    explicit HttpReplyReader(qint64 body_limit) : body_limit_(body_limit) {}

    // Takes the next bytes of the connection.
    State feed(const QByteArray& bytes);
    // The connection has closed: that ends a body read to the close, and cuts off any other.
    State closed();

    State state() const { return state_; }
    // Whether the first bytes are not those of an HTTP reply at all.
    bool no_http() const { return no_http_; }
    // Whether any byte came.
    bool started() const { return started_; }
    int status() const { return status_; }
    const QByteArray& body() const { return body_; }
    const QByteArray& content_type() const { return content_type_; }
    const QString& problem() const { return problem_; }

private:
    enum class Part { head, sized_body, chunk_size, chunk_data, chunk_end, trailer, body_to_close };
    void read();
    bool read_head(qsizetype end);
    void take_body(qsizetype n);
    State fail(const QString& problem);

    qint64 body_limit_;
    State state_ = State::reading;
    Part part_ = Part::head;
    QByteArray in_;  // bytes not read yet
    bool started_ = false;
    bool no_http_ = false;
    int status_ = 0;
    qint64 left_ = 0;  // of the sized body or the current chunk
    QByteArray body_;
    QByteArray content_type_;
    QString problem_;
};
