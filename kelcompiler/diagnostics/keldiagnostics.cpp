/*
 * Takes down script errors as records and, when a listener is set, hands it the printed line. The
 * identifier reports build their message and pass it to ReportError, which copies line, span and
 * subject from the global compile state, so these must be set before the call. FormatErrorLine
 * works from its arguments alone.
 */
#include "keldiagnostics.h"

#include "kelcompiler.h"

#include <cstdio>
#include <cstring>

namespace
{
void (*s_pfnListener)(const std::string&) = nullptr;

void ReportIdentifier(const char* pIdentifier, const char* pEnding, int iCode)
{
    if (!pIdentifier)
    {
        ReportError("syntax error: search lines above for syntax errors\n", iCode);
        return;
    }
    std::string sMessage = "'";
    sMessage += *pIdentifier ? pIdentifier : "No Identifier String";
    sMessage += pEnding;
    ReportError(sMessage, iCode);
    // The record ReportError has just appended is the last one. An empty name stays empty here,
    // though the message shows a placeholder.
    g_ReportedErrors.back().m_sSubjectName = pIdentifier;
}
}

void ReportError(const char* pMessage, int iCode)
{
    ++g_iErrorCount;
    KelReportedError& Error = g_ReportedErrors.emplace_back();
    Error.m_iCode = iCode;
    Error.m_sMessage = pMessage ? pMessage : "";
    Error.m_iLine = g_iLineNumber;
    Error.m_Span = g_FaultSpan;
    Error.m_pSubject = g_pFaultSubject;
    // A subject serves one report only, so a later error that sets none does not inherit it.
    g_pFaultSubject = nullptr;
    if (s_pfnListener)
        s_pfnListener(FormatErrorLine(g_szSourceFilename, Error.m_iLine, Error.m_iCode, Error.m_sMessage));
}

void SetReportedErrorListener(void (*pfnListener)(const std::string& sPrintedLine))
{
    s_pfnListener = pfnListener;
}

std::string FormatErrorLine(const std::string& sSourceName, int iLine, int iCode, const std::string& sMessage)
{
    // The line is built whole, however long the file name or the identifier.
    char szErrorCode[16];
    // Pads to at least four digits: code 9 becomes 0009 and prints as C0009.
    std::snprintf(szErrorCode, sizeof szErrorCode, "%.4i", iCode);
    std::string sLine = sSourceName;
    sLine += "(";
    sLine += std::to_string(iLine);
    sLine += ") : error C";
    sLine += szErrorCode;
    sLine += ": ";
    sLine += sMessage;
    return sLine;
}

void ReportError(const std::string& sMessage, int iCode)
{
    ReportError(sMessage.c_str(), iCode);
}

void ReportUndeclaredIdentifier(const char* pIdentifier)
{
    ReportIdentifier(pIdentifier, "' : undeclared identifier\n", ERROR_UNDECLARED_IDENTIFIER);
}

void ReportWastedIdentifier(const char* pIdentifier)
{
    ReportIdentifier(pIdentifier, "' : wasted identifier\n", ERROR_WASTED_IDENTIFIER);
}
