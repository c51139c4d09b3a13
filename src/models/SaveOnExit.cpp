// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/SaveOnExit.h"

#include "models/NoteStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Carries a quit signal out of the handler and into the Qt event loop, where saving is possible.
// The handler writes the signal number to one end of a socket pair; a notifier on the other end
// calls onSignalByte, which runs the hook, saves, then exits. The handler sees file-level globals
// alone, so g_active marks the instance that owns them. Setup fills them before the handlers go
// in, and teardown removes the handlers first.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written before the handlers are installed and cleared after they are removed.
volatile std::sig_atomic_t g_writeFd = -1;
struct sigaction g_previous[std::size(kSignals)];
bool g_installed[std::size(kSignals)] = {};
SaveOnExit *g_active = nullptr;

extern "C" void onQuitSignal(int sig)
{
    // write and sigaction may change errno, which the interrupted code might be about to read.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    if (g_writeFd >= 0) {
        const ssize_t ignored = ::write(g_writeFd, &byte, 1);
        (void)ignored;
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    errno = savedErrno;
}

} // namespace

SaveOnExit::SaveOnExit(NoteStore *store, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_store)
                m_store->saveBeforeQuit();
        });
    }
    // This instance still saves on aboutToQuit, connected above, but handlesSignals() stays false.
    if (g_active) {
        qWarning("Veltrop: quit signals are already handled by another SaveOnExit");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
        qWarning("Veltrop: cannot watch quit signals; a change in the last half second may be lost");
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    // The handler must never block, even if the reader falls behind.
    ::fcntl(m_fds[0], F_SETFL, ::fcntl(m_fds[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fds[1], F_SETFL, ::fcntl(m_fds[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(m_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SaveOnExit::onSignalByte);
    g_active = this;
    g_writeFd = m_fds[0];
    installHandlers();
}

SaveOnExit::~SaveOnExit()
{
    if (g_active != this)
        return;
    // Handlers go first, so that none can write to a descriptor already closed, or reused by
    // something else.
    restoreHandlers();
    g_writeFd = -1;
    g_active = nullptr;
    // Deleted before the close calls, so the notifier never watches a closed descriptor.
    delete m_notifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void SaveOnExit::installHandlers()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction previous = {};
        ::sigaction(kSignals[i], nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue; // started under nohup or as a background job: keep it so
        struct sigaction action = {};
        action.sa_handler = onQuitSignal;
        sigemptyset(&action.sa_mask);
        // Slow system calls that a signal interrupts are resumed where possible instead of failing
        // with EINTR.
        action.sa_flags = SA_RESTART;
        if (::sigaction(kSignals[i], &action, &g_previous[i]) == 0)
            g_installed[i] = true;
    }
}

void SaveOnExit::restoreHandlers()
{
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (g_installed[i])
            ::sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
}

void SaveOnExit::onSignalByte()
{
    unsigned char byte = 0;
    int sig = 0;
    // The read end does not block, so the loop drains what is queued and stops. The last byte
    // wins: SIGINT (2) followed by SIGTERM (15) leaves 15, and the exit code is 143.
    while (::read(m_fds[1], &byte, 1) == 1)
        sig = byte;
    if (sig == 0)
        return;
    if (m_beforeSaving)
        m_beforeSaving();
    if (m_store)
        m_store->saveBeforeQuit();
    // exit() only ends a running event loop. Outside one (events pumped during
    // start-up) end the way the signal would have; its default action is back.
    if (QThread::currentThread()->loopLevel() == 0)
        ::raise(sig);
    QCoreApplication::exit(128 + sig);
}
