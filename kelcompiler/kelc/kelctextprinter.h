#ifndef KELCTEXTPRINTER_H
#define KELCTEXTPRINTER_H

#include "kelcdiagnosticprinter.h"

// The default form, one line per diagnostic and per note:
//   script.kel(12,5) : error C0007: assign expression: cannot perform type conversion
//   script.kel(3,1) : note: 'Count' is first declared here
// A message without a code reads "script.kel(1,1) : error: ...".
class KelcTextPrinter : public KelcDiagnosticPrinter
{
public:
    using KelcDiagnosticPrinter::KelcDiagnosticPrinter;

    void Report(const KelcLocatedDiagnostic& Diagnostic) override;
};

#endif
