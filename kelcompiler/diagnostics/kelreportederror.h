#ifndef KELREPORTEDERROR_H
#define KELREPORTEDERROR_H

#include "keltextspan.h"

#include <string>
#include <vector>

class KelSymbol;

// A change of the scanned text that a fix of a warning makes: Span's bytes
// replaced by m_sText (an empty span inserts it).
struct KelReportedEdit
{
    KelTextSpan m_Span;
    std::string m_sText;
};

// A fix of a warning, for an editor to offer: its title and its edits.
struct KelReportedFix
{
    std::string m_sTitle;
    std::vector<KelReportedEdit> m_Edits;
};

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
    // Warnings only: the fixes an editor may offer.
    std::vector<KelReportedFix> m_Fixes;
};

#endif
