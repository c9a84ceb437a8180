#ifndef KELDIAGNOSTICS_H
#define KELDIAGNOSTICS_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "keldiagnosticcode.h"

// The error codes and the line KelCompiler prints for a diagnostic. A
// compile reports its diagnostics into its own state (KelCompileState).

// Error codes of the diagnostics, from the table of codes. 3 and 8 are not
// used; ERROR_SCRIPT_TOO_LONG (0) stands for the messages without a code.
enum KelErrorCode : int
{
#define KEL_CODE_ENUMERATOR(iCode, eName, ...) eName = iCode,
    KEL_DIAGNOSTIC_CODES(KEL_CODE_ENUMERATOR)
#undef KEL_CODE_ENUMERATOR
#define KEL_WARNING_ENUMERATOR(iCode, eName, ...) eName = g_ciFirstWarningCode + iCode,
        KEL_WARNING_CODES(KEL_WARNING_ENUMERATOR)
#undef KEL_WARNING_ENUMERATOR
};

// "<source>(<line>) : error C<code>: <message>", the message as given.
std::string FormatErrorLine(const std::string& sSourceName, int iLine, int iCode, const std::string& sMessage);

#endif
