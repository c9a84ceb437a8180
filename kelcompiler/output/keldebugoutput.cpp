/*
 * Forwards text to the Windows debugger without including windows.h; does nothing elsewhere.
 */
#include "keldebugoutput.h"

#if defined(_WIN32)
extern "C" __declspec(dllimport) void __stdcall OutputDebugStringA(const char* pText);

void WriteToDebugOutput(const char* pText)
{
    OutputDebugStringA(pText);
}
#else
void WriteToDebugOutput(const char*)
{
}
#endif
