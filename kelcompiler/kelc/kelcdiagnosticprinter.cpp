/*
 * Holds what the diagnostic formats share: one way out for text, a plain form for problems of the
 * run, and the choice of printer class. Text goes to the stream, or collects in memory when the
 * stream is null.
 */
#include "kelcdiagnosticprinter.h"

#include "kelcgnuprinter.h"
#include "kelcjsonprinter.h"
#include "kelcsarifprinter.h"
#include "kelctextprinter.h"

void KelcDiagnosticPrinter::ReportProblem(const std::string&, const std::string& sMessage)
{
    Write("kelc: error: " + sMessage + "\n");
}

void KelcDiagnosticPrinter::Finish(int)
{
    if (m_pStream)
        std::fflush(m_pStream);
}

void KelcDiagnosticPrinter::Write(const std::string& sText)
{
    if (m_pStream)
        std::fwrite(sText.data(), 1, sText.size(), m_pStream);
    else
        m_sText += sText;
}

std::unique_ptr<KelcDiagnosticPrinter> KelcDiagnosticPrinter::Create(KelcDiagnosticFormat eFormat, std::FILE* pStream)
{
    switch (eFormat)
    {
    case KelcDiagnosticFormat::GNU:
        return std::make_unique<KelcGnuPrinter>(pStream);
    case KelcDiagnosticFormat::JSON:
        return std::make_unique<KelcJsonPrinter>(pStream);
    case KelcDiagnosticFormat::SARIF:
        return std::make_unique<KelcSarifPrinter>(pStream);
    case KelcDiagnosticFormat::TEXT:
        // TEXT leaves the switch, so a value that matches no case also gets the text printer.
        break;
    }
    return std::make_unique<KelcTextPrinter>(pStream);
}
