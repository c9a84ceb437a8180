#ifndef KELOUTPUTSIGNALGUARD_H
#define KELOUTPUTSIGNALGUARD_H

// Keeps the temporary files of the outputs from outliving the run, also
// when several threads make and commit outputs at once.
//
// - SIGINT, SIGTERM and SIGHUP remove every temporary file that has a name
//   (see Register) and then end the process by the same signal, so that the
//   caller still sees how the run ended. A signal the process was started
//   with ignored stays ignored. The handlers are installed by Install(), or
//   by the first Register() of a name that outlives a commit; a run whose
//   temporary files never have such a name (Linux: unnamed files) never
//   installs them.
// - SIGPIPE and SIGXFSZ are ignored from IgnoreWriteSignals() on (also done
//   by Install()): a write to a closed pipe (standard output or an output
//   that is a pipe) or beyond the file size limit then fails like any other
//   write, and the run reports it and ends normally. Whatever writes to
//   standard output or into a file calls it first.
//
// Hold() and Release() keep SIGINT, SIGTERM and SIGHUP waiting while the
// outputs of a run are moved into place, so that such a signal never ends
// the run with some outputs replaced and others not, and while a temporary
// file gets its name; a signal that came in meanwhile is handled when the
// last thread that holds releases. They nest, on each thread. Once the
// handlers are installed a hold costs no system call: a signal that comes
// while any thread holds is only noted, and the last Release() ends the
// process. Before they are, a hold blocks the signals on its own thread,
// which is enough for a program of one thread; a program that commits on
// several threads calls Install() before it starts them. A thread that
// holds never waits for anything another thread may hold (a folder's lock
// is taken before the hold): once a signal is noted, no new hold begins,
// and the last one to end ends the process.
//
// On Windows, where the console's control events (Ctrl+C, Ctrl+Break, the
// console closed) take the place of the signals, Install() sets a console
// control handler that ends the process, but not while outputs are held:
// then it waits for Release(). The temporary files are marked to be deleted
// with their last handle, so the system removes them however the process
// ends.
class KelOutputSignalGuard
{
public:
    // Names that can be registered at once: two outputs a thread, and far
    // more threads than a machine has processors.
    static constexpr int m_ciMaxNames = 512;

    static void Install();
    static void IgnoreWriteSignals();

    // Makes pName (which must stay valid until Unregister) one of the files
    // the signals remove. bOnlyWhileHeld: the name is given and taken back
    // while the calling thread holds the signals, so no handler is needed
    // for it. Returns the slot to unregister, or -1 when every slot is
    // taken.
    static int Register(const char* pName, bool bOnlyWhileHeld = false);
    static void Unregister(int iSlot);

    static void Hold();
    static void Release();
};

#endif
