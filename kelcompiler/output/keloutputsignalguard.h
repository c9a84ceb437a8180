#ifndef KELOUTPUTSIGNALGUARD_H
#define KELOUTPUTSIGNALGUARD_H

// Keeps the temporary files of the outputs from outliving the run.
//
// Install() sets up, once per process:
// - SIGINT, SIGTERM and SIGHUP remove every temporary file that has a name
//   (see Register) and then end the process by the same signal, so that the
//   caller still sees how the run ended. A signal the process was started
//   with ignored stays ignored.
// - SIGPIPE and SIGXFSZ are ignored: a write to a closed pipe (standard
//   output or an output that is a pipe) or beyond the file size limit then
//   fails like any other write, and the run reports it and ends normally.
//
// Hold() and Release() keep SIGINT, SIGTERM and SIGHUP waiting while the
// outputs of a run are moved into place, so that such a signal never ends
// the run with some outputs replaced and others not, and while a temporary
// file gets its name; a signal that came in meanwhile is handled on
// Release(). They nest.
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
    // Names that can be registered at once: far more than the outputs of a run.
    static constexpr int m_ciMaxNames = 16;

    static void Install();

    // Makes pName (which must stay valid until Unregister) one of the files
    // the signals remove. Returns the slot to unregister, or -1 when every
    // slot is taken.
    static int Register(const char* pName);
    static void Unregister(int iSlot);

    static void Hold();
    static void Release();
};

#endif
