/*
 * Formats values as text and funnels them into the pointer overload of PrintText, which alone
 * chooses between the capture and standard output.
 */
#include "kelprinttext.h"

#include "keldebugoutput.h"
#include "keloutputsignalguard.h"

#include <cstdio>

namespace
{
// Not owned: the string must stay alive until another capture or null is set.
std::string* s_pCapture = nullptr;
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
    {
        // A closed standard output or the file size limit fails the write,
        // instead of ending the run.
        KelOutputSignalGuard::IgnoreWriteSignals();
        std::fputs(pText, stdout);
    }
}

void PrintText(const std::string& sText)
{
    // Text after an embedded null byte is dropped here.
    PrintText(sText.c_str());
}

void PrintFloat(float fValue)
{
    char szBuffer[64];
    // Even the largest float fits: sign, 39 digits, point and 3 decimals make 44 characters.
    std::snprintf(szBuffer, sizeof szBuffer, "%.3f", static_cast<double>(fValue));
    PrintText(szBuffer);
}

void PrintInt(int32_t iValue)
{
    PrintText(std::to_string(iValue));
}

void PrintBytes(const uint8_t* pBytes, size_t uiCount)
{
    std::string sLine;
    for (size_t i = 0; i < uiCount; ++i)
    {
        // The byte converts as a number: 65 gives "65", not "A".
        sLine += std::to_string(pBytes[i]);
        sLine += ' ';
    }
    sLine += '\n';
    PrintText(sLine);
}
