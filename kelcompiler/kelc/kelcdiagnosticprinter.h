#ifndef KELCDIAGNOSTICPRINTER_H
#define KELCDIAGNOSTICPRINTER_H

#include "kelcoptions.h"

#include <cstdio>
#include <memory>
#include <string>

struct KelcLocatedDiagnostic;

// Writes what a kelc run has to say in one of the diagnostic formats: the
// diagnostics of the scripts, and the problems of the run itself (a file
// that could not be read or written).
class KelcDiagnosticPrinter
{
public:
    // A null pStream keeps the text for GetText().
    explicit KelcDiagnosticPrinter(std::FILE* pStream) : m_pStream(pStream) {}
    virtual ~KelcDiagnosticPrinter() = default;
    KelcDiagnosticPrinter(const KelcDiagnosticPrinter&) = delete;
    KelcDiagnosticPrinter& operator=(const KelcDiagnosticPrinter&) = delete;

    // A diagnostic with its notes.
    virtual void Report(const KelcLocatedDiagnostic& Diagnostic) = 0;
    // A problem of the run; sFile is the file it concerns (may be empty),
    // sMessage a whole sentence that names it.
    virtual void ReportProblem(const std::string& sFile, const std::string& sMessage);
    // The run is over and ends with iExitStatus.
    virtual void Finish(int iExitStatus);

    // What the columns of the diagnostics it is given count.
    virtual KelcColumnUnit GetColumnUnit() const { return m_eColumnUnit; }
    void SetColumnUnit(KelcColumnUnit eUnit) { m_eColumnUnit = eUnit; }

    // Everything written so far, for a printer made without a stream.
    const std::string& GetText() const { return m_sText; }

    static std::unique_ptr<KelcDiagnosticPrinter> Create(KelcDiagnosticFormat eFormat, std::FILE* pStream);

protected:
    void Write(const std::string& sText);

    std::FILE* m_pStream;

private:
    KelcColumnUnit m_eColumnUnit = KelcColumnUnit::CHAR;
    std::string m_sText;
};

#endif
