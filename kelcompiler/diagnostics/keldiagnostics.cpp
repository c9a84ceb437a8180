#include "keldiagnostics.h"

#include <cstdio>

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

