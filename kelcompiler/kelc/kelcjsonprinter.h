#ifndef KELCJSONPRINTER_H
#define KELCJSONPRINTER_H

#include "kelcdiagnosticprinter.h"

// One JSON object per diagnostic, each on a line of its own:
//   {"file":"script.kel","line":12,"column":5,"endLine":12,"endColumn":9,
//    "code":"C0007","severity":"error","message":"...","notes":[{"message":
//    "...","line":3,"column":1,"endLine":3,"endColumn":6}]}
// "code" is null for a message without a code. A note without a place of
// its own carries its diagnostic's. A problem of the run is an object of the
// same shape with null places and code and no notes.
class KelcJsonPrinter : public KelcDiagnosticPrinter
{
public:
    using KelcDiagnosticPrinter::KelcDiagnosticPrinter;

    void Report(const KelcLocatedDiagnostic& Diagnostic) override;
    void ReportProblem(const std::string& sFile, const std::string& sMessage) override;
};

#endif
