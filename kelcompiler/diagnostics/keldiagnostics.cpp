#include "keldiagnostics.h"

#include "kelcompiler.h"
#include "kelprinttext.h"

#include <cstdio>
#include <cstring>

namespace
{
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
}
}

void ReportError(const char* pMessage, int iCode)
{
    ++g_iErrorCount;
    // The line is built whole, however long the file name or the identifier.
    char szErrorCode[16];
    std::snprintf(szErrorCode, sizeof szErrorCode, "%.4i", iCode);
    std::string sLine = g_szSourceFilename;
    sLine += "(";
    sLine += std::to_string(g_iLineNumber);
    sLine += ") : error C";
    sLine += szErrorCode;
    sLine += ": ";
    sLine += pMessage ? pMessage : "";
    PrintText(sLine);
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
