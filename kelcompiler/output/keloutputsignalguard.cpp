#include "keloutputsignalguard.h"

#include <atomic>
#include <csignal>
#include <cstdio>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

namespace
{
// A handler may read these at any moment: each slot is either null or a
// name that stays valid until the slot is cleared.
static_assert(std::atomic<const char*>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<const char*> s_apNames[KelOutputSignalGuard::m_ciMaxNames];

#if !defined(_WIN32)
void RemoveNamedFiles()
{
    for (std::atomic<const char*>& Name : s_apNames)
    {
        const char* pName = Name.load();
        if (pName)
            unlink(pName); // async-signal-safe, unlike std::remove
    }
}
#endif

#if defined(_WIN32)
// The console runs its control handler in a thread of its own, beside the
// program. A commit holds this lock (it nests on the holding thread); the
// handler takes it and never gives it back, so the process ends either
// before a commit begins or after it is done, never in the middle. The
// temporary files need no removal there: they are marked to be deleted with
// their last handle, and so go with the process.
CRITICAL_SECTION& CommitLock()
{
    static struct KelCommitLock
    {
        CRITICAL_SECTION Section;
        KelCommitLock() { InitializeCriticalSection(&Section); }
    } s_Lock;
    return s_Lock.Section;
}
int s_iHoldDepth = 0; // of the thread inside the lock

BOOL WINAPI EndOnControl(DWORD dwEvent)
{
    (void)dwEvent; // Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown
    EnterCriticalSection(&CommitLock());
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

void InstallHandlers()
{
    static const bool s_bInstalled = []
    {
        CommitLock();
        SetConsoleCtrlHandler(EndOnControl, TRUE);
        return true;
    }();
    (void)s_bInstalled;
}
#else
const int s_aiRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Threads that hold the signals now, a signal that came in meanwhile (0
// none), and whether the process is being ended. The handler and the last
// thread to release meet through them: the handler notes the signal and
// then looks for holders, a releasing thread counts itself out and then
// looks for a signal, so at least one of the two sees the other.
std::atomic<int> s_iHolders{0};
std::atomic<int> s_iPending{0};
std::atomic<bool> s_bEnding{false};
std::atomic<bool> s_bHandlersInstalled{false};
std::atomic<bool> s_bWriteSignalsIgnored{false};

// The hold of this thread: how deep, and the mask to go back to when it
// blocked the signals itself.
thread_local int t_iHoldDepth = 0;
thread_local bool t_bBlocked = false;
thread_local sigset_t t_HeldMask;

sigset_t RemovingSignals()
{
    sigset_t Set;
    sigemptyset(&Set);
    for (int iSignal : s_aiRemovingSignals)
        sigaddset(&Set, iSignal);
    return Set;
}

// Removes the named temporary files and ends the process by iSignal. Only
// async-signal-safe calls: this runs in the handler, or on the thread whose
// release let a noted signal through.
[[noreturn]] void End(int iSignal)
{
    if (s_bEnding.exchange(true))
    {
        for (;;)
            pause(); // another thread ends the process
    }
    RemoveNamedFiles();
    struct sigaction Default = {};
    Default.sa_handler = SIG_DFL;
    sigemptyset(&Default.sa_mask);
    sigaction(iSignal, &Default, nullptr);
    sigset_t Set;
    sigemptyset(&Set);
    sigaddset(&Set, iSignal);
    pthread_sigmask(SIG_UNBLOCK, &Set, nullptr);
    raise(iSignal);
    _exit(128 + iSignal); // not reached: the default action ends the process
}

void OnSignal(int iSignal)
{
    s_iPending.store(iSignal);
    if (s_iHolders.load() == 0)
        End(iSignal);
}

void InstallHandlers()
{
    static const bool s_bInstalled = []
    {
        struct sigaction Action = {};
        Action.sa_handler = OnSignal;
        Action.sa_mask = RemovingSignals(); // one at a time
        for (int iSignal : s_aiRemovingSignals)
        {
            struct sigaction Old = {};
            if (sigaction(iSignal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN)
                sigaction(iSignal, &Action, nullptr);
        }
        s_bHandlersInstalled.store(true);
        return true;
    }();
    (void)s_bInstalled;
}
#endif
} // namespace

void KelOutputSignalGuard::Install()
{
    InstallHandlers();
    IgnoreWriteSignals();
}

void KelOutputSignalGuard::IgnoreWriteSignals()
{
#if !defined(_WIN32)
    if (s_bWriteSignalsIgnored.load(std::memory_order_acquire))
        return;
    struct sigaction Ignore = {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGPIPE, &Ignore, nullptr);
    sigaction(SIGXFSZ, &Ignore, nullptr);
    s_bWriteSignalsIgnored.store(true, std::memory_order_release);
#endif
}

int KelOutputSignalGuard::Register(const char* pName, bool bOnlyWhileHeld)
{
    if (!bOnlyWhileHeld)
        InstallHandlers();
    for (int i = 0; i < m_ciMaxNames; ++i)
    {
        const char* pExpected = nullptr;
        if (s_apNames[i].compare_exchange_strong(pExpected, pName))
            return i;
    }
    return -1;
}

void KelOutputSignalGuard::Unregister(int iSlot)
{
    if (iSlot >= 0 && iSlot < m_ciMaxNames)
        s_apNames[iSlot].store(nullptr);
}

void KelOutputSignalGuard::Hold()
{
#if defined(_WIN32)
    EnterCriticalSection(&CommitLock());
    ++s_iHoldDepth;
#else
    if (t_iHoldDepth++ > 0)
        return;
    s_iHolders.fetch_add(1);
    // A signal already waits for the commits in progress: no new one
    // begins, so that the last of them ends the process soon.
    if (const int iPending = s_iPending.load(); iPending != 0)
    {
        if (s_iHolders.fetch_sub(1) == 1)
            End(iPending);
        for (;;)
            pause();
    }
    // Without the handlers the default actions would end the process at
    // once: the signals wait, blocked, on this thread.
    if (!s_bHandlersInstalled.load())
    {
        const sigset_t Set = RemovingSignals();
        pthread_sigmask(SIG_BLOCK, &Set, &t_HeldMask);
        t_bBlocked = true;
    }
#endif
}

void KelOutputSignalGuard::Release()
{
#if defined(_WIN32)
    if (s_iHoldDepth > 0)
    {
        --s_iHoldDepth;
        LeaveCriticalSection(&CommitLock());
    }
#else
    if (t_iHoldDepth == 0 || --t_iHoldDepth > 0)
        return;
    const bool bBlocked = t_bBlocked;
    t_bBlocked = false;
    if (s_iHolders.fetch_sub(1) == 1)
    {
        const int iPending = s_iPending.load();
        if (iPending != 0)
            End(iPending);
    }
    if (bBlocked)
        pthread_sigmask(SIG_SETMASK, &t_HeldMask, nullptr);
#endif
}
