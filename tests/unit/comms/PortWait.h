// Waiting in real time for a port under test: its events arrive through the event loop, and
// what it sends shows at its far end, the simulator's pseudo-terminal (sim/Pty.h).
#pragma once

#include "sim/Pty.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <poll.h>

// Runs the event loop until done() holds or timeoutMs passes; true when done() held.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 3000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Runs the event loop for a while, so that anything still to come would arrive.
inline void Settle(int ms) {
    WaitUntil([] { return false; }, ms);
}

// What the port sent to the pty, waiting up to timeoutMs for at least want bytes. The event
// loop keeps running meanwhile, since that is where the port writes.
inline QByteArray ReadPty(TPty& pty, int want, int timeoutMs = 2000) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        pollfd p{pty.Handle(), POLLIN, 0};
        if (::poll(&p, 1, 2) > 0 && (p.revents & POLLIN))
            pty.Read(got);
    }
    return got;
}
