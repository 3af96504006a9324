// What a start-up child does: show its window, print the monotonic time of its first
// painted frame, and exit. Shared by the editor's child and the bare window program.
#pragma once

#include "timing.h"

#include <QEvent>
#include <QObject>
#include <cstdio>
#include <unistd.h>

class FirstFrame : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Let the paint finish and reach the screen before taking the time.
            QMetaObject::invokeMethod(
                o,
                [] {
                    std::printf("%.3f\n", now_ms(CLOCK_MONOTONIC));
                    std::fflush(stdout);
                    _exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool done_ = false;
};
