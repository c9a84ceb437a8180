#ifndef KELCGNUPRINTER_H
#define KELCGNUPRINTER_H

#include "kelcdiagnosticprinter.h"

// The form GNU tools and the editors that read them use:
//   script.kel:12:5: error: assign expression: cannot perform type conversion [C0007]
//   script.kel:3:1: note: 'Count' is first declared here
class KelcGnuPrinter : public KelcDiagnosticPrinter
{
public:
    using KelcDiagnosticPrinter::KelcDiagnosticPrinter;

    void Report(const KelcLocatedDiagnostic& Diagnostic) override;
};

#endif
