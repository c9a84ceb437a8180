/*
 * Builds the headline and its note lines as one string and passes it to Write in a single call.
 */
#include "kelctextprinter.h"

#include "kelclocateddiagnostic.h"

namespace
{
std::string Place(const std::string& sFile, const KelcPosition& Position)
{
    return sFile + "(" + std::to_string(Position.m_iLine) + "," + std::to_string(Position.m_iColumn) + ")";
}
}

void KelcTextPrinter::Report(const KelcLocatedDiagnostic& Diagnostic)
{
    // An empty code drops its leading blank too, giving "error: ...".
    const std::string sCode = Diagnostic.GetCodeText();
    std::string sText = Place(Diagnostic.m_sFile, Diagnostic.m_Position) + " : " + Diagnostic.GetSeverityText() +
                        (sCode.empty() ? "" : " " + sCode) + ": " + Diagnostic.m_sMessage + "\n";
    // A note has only a position here; the file is its diagnostic's.
    for (const KelcLocatedDiagnostic::Note& Note : Diagnostic.m_Notes)
        sText += Place(Diagnostic.m_sFile, Note.m_Position) + " : note: " + Note.m_sMessage + "\n";
    Write(sText);
}
