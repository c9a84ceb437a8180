#ifndef KELDIAGNOSTICS_H
#define KELDIAGNOSTICS_H

#include <cstddef>
#include <cstdint>
#include <string>

// The error codes and the line KelCompiler prints for a diagnostic. A
// compile reports its diagnostics into its own state (KelCompileState).

// Error codes of the diagnostics. 3 and 8 are not used.
enum KelErrorCode : int
{
    ERROR_UNDECLARED_IDENTIFIER = 1,
    ERROR_FUNCTION_ARGUMENT = 2,
    ERROR_COMPARISON_TYPES = 4,
    ERROR_IF_CONDITION = 5,
    ERROR_MATH_OPERATOR = 6,
    ERROR_ASSIGN_CONVERSION = 7,
    ERROR_WASTED_IDENTIFIER = 9,
    ERROR_NOT_ENOUGH_ARGUMENTS = 10,
    ERROR_TOO_MANY_ARGUMENTS = 11,
    ERROR_REDEFINITION = 12,
    ERROR_TOO_MANY_CALL_ARGUMENTS = 13,
    ERROR_CALLS_NESTED_TOO_DEEPLY = 14,
    ERROR_NESTED_TOO_DEEPLY = 15,
};

// "<source>(<line>) : error C<code>: <message>", the message as given.
std::string FormatErrorLine(const std::string& sSourceName, int iLine, int iCode, const std::string& sMessage);

#endif
