/*
 * Asks the system whether standard input has something to read, without waiting and without taking
 * any bytes.
 */
#include "kelstandardinput.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
bool KelStandardInput::HasPendingInput()
{
    const HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
    if (hInput == INVALID_HANDLE_VALUE || hInput == nullptr || GetFileType(hInput) != FILE_TYPE_PIPE)
        return false;
    DWORD dwAvailable = 0;
    return PeekNamedPipe(hInput, nullptr, 0, nullptr, &dwAvailable, nullptr) && dwAvailable > 0;
}
#else
bool KelStandardInput::HasPendingInput()
{
    pollfd Input = {STDIN_FILENO, POLLIN, 0};
    for (;;)
    {
        // The zero timeout makes poll return at once; a closed writing end counts too, as POLLHUP
        // is reported unasked.
        const int iReady = poll(&Input, 1, 0);
        if (iReady >= 0)
            return iReady > 0;
        // A signal only cut the call short, so ask again.
        if (errno != EINTR)
            return false;
    }
}
#endif
