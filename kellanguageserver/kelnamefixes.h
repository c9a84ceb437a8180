#ifndef KELNAMEFIXES_H
#define KELNAMEFIXES_H

#include "kelquickfix.h"

#include <string_view>
#include <vector>

class KelDocument;
struct KelDiagnostic;

// The quick fixes of a name the script does not declare (C0001, and C0009
// for a name that stands where no name can): the name the compiler
// suggests in its note "did you mean 'Delay'?" in its place, or a
// declaration at the top of the script with the type the name's uses ask
// for, when they all ask for the same one.
class KelNameFixes
{
public:
    static std::vector<KelQuickFix> UseSuggestion(const KelDocument& Document, const KelDiagnostic& Diagnostic);
    static std::vector<KelQuickFix> DeclareVariable(const KelDocument& Document, const KelDiagnostic& Diagnostic);

    // The data type the uses of an undeclared name ask for: an argument
    // the parameter's type, an assignment to it the type of the value (a
    // literal, a variable, "Me" or "Player", a call), a value assigned to
    // a declared variable that variable's type. UNDEFINED when no use asks
    // for a type or two ask for different ones.
    static int FindAskedType(const KelDocument& Document, std::string_view Name);
    // Where a declaration goes at the top: before the first token that is
    // no comment, at the start of its line when no comment ends there.
    static KelTextEdit MakeDeclaration(const KelDocument& Document, std::string_view Declaration);
};

#endif
