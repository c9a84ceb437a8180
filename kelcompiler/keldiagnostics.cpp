/*
 * Formats the compiler's messages and sends them out. The Report functions build a line from the
 * current file name and line number and raise g_iErrorCount; they and the other Print functions
 * end in PrintText, which copies the text to the debug output and then to either the capture
 * string or stdout.
 */
#include "keldiagnostics.h"

#include "kelcompiler.h"
#include "keldebugoutput.h"

#include <cstdio>
#include <cstring>

namespace
{
// Borrowed, so the string must outlive the capture; null sends text to stdout.
std::string* s_pCapture = nullptr;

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

void SetPrintTextCapture(std::string* pCapture)
{
    s_pCapture = pCapture;
}

void PrintText(const char* pText)
{
    if (!pText)
        return;
    WriteToDebugOutput(pText);
    if (s_pCapture)
        s_pCapture->append(pText);
    else
        std::fputs(pText, stdout);
}

void PrintText(const std::string& sText)
{
    PrintText(sText.c_str());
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

void PrintFloat(float fValue)
{
    char szBuffer[64];
    // Three decimals, so 1.5 prints as 1.500. The largest float needs 39 digits before the point,
    // which fits the buffer.
    std::snprintf(szBuffer, sizeof szBuffer, "%.3f", static_cast<double>(fValue));
    PrintText(szBuffer);
}

void PrintInt(int32_t iValue)
{
    PrintText(std::to_string(iValue));
}

void PrintBytes(const uint8_t* pBytes, size_t uiCount)
{
    // Bytes 1 and 255 give "1 255 " and a line break; a count of zero gives the line break alone.
    std::string sLine;
    for (size_t i = 0; i < uiCount; ++i)
    {
        sLine += std::to_string(pBytes[i]);
        sLine += ' ';
    }
    sLine += '\n';
    PrintText(sLine);
}
