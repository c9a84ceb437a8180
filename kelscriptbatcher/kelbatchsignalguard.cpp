#include "kelbatchsignalguard.h"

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
#include <unistd.h>
#endif

namespace
{
// A handler may read these at any moment: each slot is either null or a
// name that stays valid until the slot is cleared.
static_assert(std::atomic<const char*>::is_always_lock_free);
std::atomic<const char*> s_apNames[KelBatchSignalGuard::m_ciMaxNames];
bool s_bInstalled = false;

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
int s_iHoldDepth = 0; // of the program's own thread

BOOL WINAPI EndOnControl(DWORD dwEvent)
{
    (void)dwEvent; // Ctrl+C, Ctrl+Break, the console closed, logoff, shutdown
    EnterCriticalSection(&CommitLock());
    ExitProcess(STATUS_CONTROL_C_EXIT);
}
#else
const int s_aiRemovingSignals[] = {SIGINT, SIGTERM, SIGHUP};
int s_iHoldDepth = 0;
sigset_t s_HeldMask;

// Installed with SA_RESETHAND: the signal raised again below is handled by
// the default action, which ends the process as soon as this returns.
void RemoveAndEnd(int iSignal)
{
    RemoveNamedFiles();
    raise(iSignal);
}

sigset_t RemovingSignals()
{
    sigset_t Set;
    sigemptyset(&Set);
    for (int iSignal : s_aiRemovingSignals)
        sigaddset(&Set, iSignal);
    return Set;
}
#endif
} // namespace

void KelBatchSignalGuard::Install()
{
    if (s_bInstalled)
        return;
    s_bInstalled = true;
#if defined(_WIN32)
    CommitLock();
    SetConsoleCtrlHandler(EndOnControl, TRUE);
#else
    struct sigaction Action = {};
    Action.sa_handler = RemoveAndEnd;
    Action.sa_mask = RemovingSignals(); // one removal at a time
    Action.sa_flags = SA_RESETHAND;
    for (int iSignal : s_aiRemovingSignals)
    {
        struct sigaction Old = {};
        if (sigaction(iSignal, nullptr, &Old) == 0 && Old.sa_handler != SIG_IGN)
            sigaction(iSignal, &Action, nullptr);
    }
    struct sigaction Ignore = {};
    Ignore.sa_handler = SIG_IGN;
    sigemptyset(&Ignore.sa_mask);
    sigaction(SIGPIPE, &Ignore, nullptr);
    sigaction(SIGXFSZ, &Ignore, nullptr);
#endif
}

int KelBatchSignalGuard::Register(const char* pName)
{
    for (int i = 0; i < m_ciMaxNames; ++i)
    {
        const char* pExpected = nullptr;
        if (s_apNames[i].compare_exchange_strong(pExpected, pName))
            return i;
    }
    return -1;
}

void KelBatchSignalGuard::Unregister(int iSlot)
{
    if (iSlot >= 0 && iSlot < m_ciMaxNames)
        s_apNames[iSlot].store(nullptr);
}

void KelBatchSignalGuard::Hold()
{
#if defined(_WIN32)
    EnterCriticalSection(&CommitLock());
    ++s_iHoldDepth;
#else
    if (s_iHoldDepth++ == 0)
    {
        const sigset_t Set = RemovingSignals();
        sigprocmask(SIG_BLOCK, &Set, &s_HeldMask);
    }
#endif
}

void KelBatchSignalGuard::Release()
{
#if defined(_WIN32)
    if (s_iHoldDepth > 0)
    {
        --s_iHoldDepth;
        LeaveCriticalSection(&CommitLock());
    }
#else
    if (s_iHoldDepth > 0 && --s_iHoldDepth == 0)
        sigprocmask(SIG_SETMASK, &s_HeldMask, nullptr);
#endif
}
