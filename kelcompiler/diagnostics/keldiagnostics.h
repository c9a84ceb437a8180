#ifndef KELDIAGNOSTICS_H
#define KELDIAGNOSTICS_H

#include <cstddef>
#include <cstdint>
#include <string>

// Every script error passes through ReportError, which counts it in
// g_iErrorCount and takes it down in g_ReportedErrors, pointing at
// g_FaultSpan. Nothing is printed during a compile.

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

// Counts one error and takes it down: "<source>(<line>) : error C<code>:
// <message>" is what KelCompiler prints for it.
void ReportError(const char* pMessage, int iCode);
void ReportError(const std::string& sMessage, int iCode);

// "<source>(<line>) : error C<code>: <message>", the message as given.
std::string FormatErrorLine(const std::string& sSourceName, int iLine, int iCode, const std::string& sMessage);

// Tests of the phases below the compile watch the diagnostics as they are
// reported: the listener gets each one's printed line. No listener: none.
void SetReportedErrorListener(void (*pfnListener)(const std::string& sPrintedLine));

// Code 1 and code 9 reports of an identifier; null gives the syntax error text.
void ReportUndeclaredIdentifier(const char* pIdentifier);
void ReportWastedIdentifier(const char* pIdentifier);

#endif
