#ifndef KELDEBUGOUTPUT_H
#define KELDEBUGOUTPUT_H

// The debugger output channel of the platform. On Windows the text goes to
// OutputDebugStringA; elsewhere there is no such channel and nothing happens.
void WriteToDebugOutput(const char* pText);

#endif
