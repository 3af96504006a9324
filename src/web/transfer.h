// The HTTP transfer both web windows share ("Inet1"). A request is a GET that
// the caller waits for while the event loop runs, so its window stays live;
// a wait ends when the reply is complete, after the time limit, when the reply
// outgrows the size limit, or when the requests are abandoned.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class TransferEngine;

class Transfer : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds NO_ANSWER_LIMIT{15000};
    static constexpr qint64 REPLY_LIMIT = 1024 * 1024;

    // base_address names the server at the moment of each request.
    explicit Transfer(std::function<QString()> base_address = {}, QObject* parent = nullptr);
    ~Transfer() override;

    enum class Outcome {
        answered,        // the server answered, with any status
        cannot_connect,  // no answer: refused, unknown host, closed at once, no HTTP, or silent past the limit
        failed,          // an answer that broke off, was malformed, or outgrew the limit
        abandoned,       // abandon() or the program quitting ended the wait
    };
    struct Result {
        Outcome outcome = Outcome::failed;
        int status = 0;   // the HTTP status of an answer
        QByteArray body;          // never more than REPLY_LIMIT bytes
        QByteArray content_type;  // of an answer, as the server named it
        QString error;            // what went wrong, in words

        bool succeeded() const { return outcome == Outcome::answered && status >= 200 && status < 300; }
        // Why an answer is no success, in one line: the first line of a plain-text
        // answer, or "HTTP status N" (a proxy's error page is no reason to show).
        QString reason() const;
    };

    // GET the address made of base (scheme and host) and path, waiting for it.
    Result get(const QString& base, const std::string& path);
    // The same at the base address.
    Result get(const std::string& path) { return get(base_address_ ? base_address_() : QString(), path); }

    // True while a request waits.
    bool executing() const { return waiting_ > 0; }

    // Ends every wait under way; those requests come back abandoned.
    void abandon();

    // How long a request may go unanswered; tests shorten it.
    void set_time_limit(std::chrono::milliseconds limit) { limit_ = limit; }

signals:
    void abandon_requested();

private:
    std::function<QString()> base_address_;
    std::unique_ptr<TransferEngine> engine_;  // Qt Network, from the first request on
    int waiting_ = 0;
    std::chrono::milliseconds limit_ = NO_ANSWER_LIMIT;
};
