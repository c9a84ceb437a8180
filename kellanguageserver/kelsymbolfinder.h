#ifndef KELSYMBOLFINDER_H
#define KELSYMBOLFINDER_H

#include "kelscriptsymbols.h"

#include <cstdint>
#include <string>
#include <vector>

class KelDocument;

// What stands at a cursor, and everywhere else the same thing stands. The
// script has one flat scope, so every name token of the same text means
// the same variable; built-ins are matched by their name tokens alike.
class KelSymbolFinder
{
public:
    enum class KelTargetKind
    {
        NONE,        // nothing a name stands for: a number, a string, blanks ...
        VARIABLE,    // a variable the script declares
        UNDECLARED,  // a name the script does not declare
        PREDECLARED, // "Me" or "Player"
        BUILT_IN,    // a built-in function
        KEYWORD,     // a statement keyword, a type or a reserved word
    };

    struct KelTarget
    {
        KelTargetKind m_eKind = KelTargetKind::NONE;
        const KelScriptToken* m_pToken = nullptr;
        std::string m_sName;
        const KelScriptSymbol* m_pSymbol = nullptr; // for a variable
    };

    static KelTarget FindTarget(const KelDocument& Document, uint32_t uiOffset);
    // Every token of the target's kind and text, in source order.
    static std::vector<const KelScriptToken*> FindOccurrences(const KelDocument& Document, const KelTarget& Target);
    // A name right after a type keyword: "int n;" declares n.
    static bool IsDeclaration(const KelDocument& Document, const KelScriptToken& Token);
    // A name right before "=": "n = 1;" writes n.
    static bool IsAssignmentTarget(const KelDocument& Document, const KelScriptToken& Token);
};

#endif
