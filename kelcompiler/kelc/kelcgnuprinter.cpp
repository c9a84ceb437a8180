/*
 * Turns one located diagnostic into GNU-style text, a main line and then one line per note, and
 * passes it all to a single Write call.
 */
#include "kelcgnuprinter.h"

#include "kelclocateddiagnostic.h"

namespace
{
std::string Place(const std::string& sFile, const KelcPosition& Position)
{
    return sFile + ":" + std::to_string(Position.m_iLine) + ":" + std::to_string(Position.m_iColumn) + ":";
}
}

void KelcGnuPrinter::Report(const KelcLocatedDiagnostic& Diagnostic)
{
    const std::string sCode = Diagnostic.GetCodeText();
    // A warning is named by its option, as GCC names its warnings.
    const std::string sTag = !Diagnostic.m_bWarning        ? sCode
                             : Diagnostic.m_bWarningAsError ? "-Werror=" + Diagnostic.m_sOption
                                                            : "-W" + Diagnostic.m_sOption;
    std::string sText = Place(Diagnostic.m_sFile, Diagnostic.m_Position) + " " + Diagnostic.GetSeverityText() +
                        ": " + Diagnostic.m_sMessage + (sTag.empty() ? "" : " [" + sTag + "]") + "\n";
    // A note's position is used without looking at m_bHasPosition, because Locate has already
    // copied the diagnostic's position into notes that had none.
    for (const KelcLocatedDiagnostic::Note& Note : Diagnostic.m_Notes)
        sText += Place(Diagnostic.m_sFile, Note.m_Position) + " note: " + Note.m_sMessage + "\n";
    Write(sText);
}
