#ifndef KELREPORTEDERROR_H
#define KELREPORTEDERROR_H

#include "keltextspan.h"

#include <string>

class KelSymbol;

// One diagnostic as ReportError took it down during a compile.
struct KelReportedError
{
    int m_iCode = 0;        // 0: a message without a code, printed as it is
    std::string m_sMessage; // the message, line end included
    int m_iLine = 1;        // g_iLineNumber when it was reported
    KelTextSpan m_Span;     // what is at fault
    // The function a call does not fit, the name declared again, or the
    // undeclared name (by its text): what the notes speak of.
    const KelSymbol* m_pSubject = nullptr;
    std::string m_sSubjectName;
};

#endif
