/*
 * Turns a compile diagnostic, whose ranges are offsets into the source, into a record with lines
 * and columns that a printer can use without the source.
 */
#include "kelclocateddiagnostic.h"

#include "kelccolumncounter.h"
#include "keldiagnostic.h"
#include "kellineindex.h"


namespace
{
KelcPosition ToPosition(const KelSourceRange& Range, const KelLineIndex& Lines, KelcColumnUnit eUnit)
{
    KelcPosition Position;
    Position.m_iLine = Lines.GetLine(Range.m_uiBegin) + 1;
    Position.m_iColumn = KelcColumnCounter::GetColumn(Lines, Range.m_uiBegin, eUnit) + 1;
    Position.m_iEndLine = Lines.GetLine(Range.m_uiEnd) + 1;
    Position.m_iEndColumn = KelcColumnCounter::GetColumn(Lines, Range.m_uiEnd, eUnit) + 1;
    return Position;
}
}

std::string KelcLocatedDiagnostic::GetCodeText() const
{
    return KelDiagnosticCode::FormatCode(m_iCode);
}

KelcLocatedDiagnostic KelcLocatedDiagnostic::Locate(const std::string& sFile, const KelDiagnostic& Diagnostic,
                                                    const KelLineIndex& Lines, KelcColumnUnit eUnit)
{
    KelcLocatedDiagnostic Located;
    Located.m_sFile = sFile;
    Located.m_iCode = Diagnostic.m_iCode;
    if (Diagnostic.IsWarning())
    {
        Located.m_bWarning = true;
        const KelDiagnosticCode* pCode = KelDiagnosticCode::Find(Diagnostic.m_iCode);
        // A missing table entry or option name becomes an empty string, since a std::string cannot
        // be made from a null pointer.
        Located.m_sOption = pCode && pCode->m_pOption ? pCode->m_pOption : "";
    }
    Located.m_sMessage = Diagnostic.m_sMessage;
    Located.m_Position = ToPosition(Diagnostic.m_Range, Lines, eUnit);
    for (const KelDiagnosticNote& Given : Diagnostic.m_Notes)
    {
        Note& Added = Located.m_Notes.emplace_back();
        Added.m_sMessage = Given.m_sMessage;
        Added.m_bHasPosition = Given.m_bHasRange;
        // The fallback reads Located.m_Position, so that must be set before this loop.
        Added.m_Position = Given.m_bHasRange ? ToPosition(Given.m_Range, Lines, eUnit) : Located.m_Position;
    }
    return Located;
}
