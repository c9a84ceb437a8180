#ifndef KELWARNINGFIXES_H
#define KELWARNINGFIXES_H

#include "kelquickfix.h"

#include <vector>

class KelDocument;
struct KelDiagnostic;

// The quick fixes the compile gives with a warning: parentheses that say
// which grouping is meant (W0001, the one C would take and the one the
// script has now), removing a statement that does nothing (W0006). None is
// preferred: which one is meant is the writer's to say.
class KelWarningFixes
{
public:
    static std::vector<KelQuickFix> FromCompile(const KelDocument& Document, const KelDiagnostic& Diagnostic);
};

#endif
