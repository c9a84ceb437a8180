#ifndef KELCSARIFPRINTER_H
#define KELCSARIFPRINTER_H

#include "kelcdiagnosticprinter.h"

#include <nlohmann/json.hpp>

// One SARIF 2.1.0 log for the whole run, written when the run is over: one
// run of the tool "kelc" with a rule per diagnostic code, a result per
// diagnostic (its notes as related locations), and the problems of the run
// as tool execution notifications of its invocation. Columns count
// characters (columnKind "unicodeCodePoints"); relative file names are
// relative to the folder kelc ran in, named as the base "SRCROOT".
class KelcSarifPrinter : public KelcDiagnosticPrinter
{
public:
    explicit KelcSarifPrinter(std::FILE* pStream);

    void Report(const KelcLocatedDiagnostic& Diagnostic) override;
    void ReportProblem(const std::string& sFile, const std::string& sMessage) override;
    void Finish(int iExitStatus) override;
    // SARIF states its columns as code points or UTF-16 code units only, and
    // its readers go by that: whatever --column-unit says, code points.
    KelcColumnUnit GetColumnUnit() const override { return KelcColumnUnit::CHAR; }

private:
    nlohmann::ordered_json MakeArtifactLocation(const std::string& sFile) const;

    std::string m_sBaseUri; // the current folder as a file URI; empty when unknown
    nlohmann::ordered_json m_Results = nlohmann::ordered_json::array();
    nlohmann::ordered_json m_Notifications = nlohmann::ordered_json::array();
};

#endif
