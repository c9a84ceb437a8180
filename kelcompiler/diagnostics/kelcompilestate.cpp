/*
 * Turns the faults and warnings of a compile into records, appended in report order to one of two
 * lists. Coded errors, those about identifiers included, pass through the first ReportError, which
 * also counts them; uncoded errors are counted and recorded directly. Warnings go to their own
 * list and leave the error count alone. The line is m_iLineNumber at the time of the call, except
 * for uncoded errors, whose caller gives it.
 */
#include "kelcompilestate.h"

#include "keldiagnostics.h"

#include <utility>

void KelCompileState::ReportError(const char* pMessage, int iCode, const KelTextSpan& Span, const KelSymbol* pSubject)
{
    ++m_iErrorCount;
    KelReportedError& Error = m_ReportedErrors.emplace_back();
    Error.m_iCode = iCode;
    Error.m_sMessage = pMessage ? pMessage : "";
    Error.m_iLine = m_iLineNumber;
    Error.m_Span = Span;
    Error.m_pSubject = pSubject;
}

void KelCompileState::ReportError(const std::string& sMessage, int iCode, const KelTextSpan& Span,
                                  const KelSymbol* pSubject)
{
    ReportError(sMessage.c_str(), iCode, Span, pSubject);
}

void KelCompileState::ReportIdentifier(const char* pIdentifier, const char* pEnding, int iCode, const KelTextSpan& Span)
{
    if (!pIdentifier)
    {
        ReportError("syntax error: search lines above for syntax errors\n", iCode, Span);
        return;
    }
    std::string sMessage = "'";
    // An empty name gets a placeholder in the message, while m_sSubjectName below stays empty.
    sMessage += *pIdentifier ? pIdentifier : "No Identifier String";
    sMessage += pEnding;
    ReportError(sMessage, iCode, Span);
    // ReportError has just appended this error's record, so back() is the one to name; nothing may
    // report in between.
    m_ReportedErrors.back().m_sSubjectName = pIdentifier;
}

void KelCompileState::ReportUndeclaredIdentifier(const char* pIdentifier, const KelTextSpan& Span)
{
    ReportIdentifier(pIdentifier, "' : undeclared identifier\n", ERROR_UNDECLARED_IDENTIFIER, Span);
}

void KelCompileState::ReportWastedIdentifier(const char* pIdentifier, const KelTextSpan& Span)
{
    ReportIdentifier(pIdentifier, "' : wasted identifier\n", ERROR_WASTED_IDENTIFIER, Span);
}

void KelCompileState::ReportUncoded(const char* pMessage, int iLine)
{
    ++m_iErrorCount;
    KelReportedError& Error = m_ReportedErrors.emplace_back();
    Error.m_sMessage = pMessage;
    Error.m_iLine = iLine;
}

void KelCompileState::ReportWarning(std::string sMessage, int iCode, const KelTextSpan& Span,
                                    const KelSymbol* pSubject, std::vector<KelReportedFix> Fixes)
{
    KelReportedError& Warning = m_ReportedWarnings.emplace_back();
    Warning.m_iCode = iCode;
    Warning.m_sMessage = std::move(sMessage);
    Warning.m_iLine = m_iLineNumber;
    Warning.m_Span = Span;
    Warning.m_pSubject = pSubject;
    Warning.m_Fixes = std::move(Fixes);
}
