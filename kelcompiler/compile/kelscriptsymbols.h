#ifndef KELSCRIPTSYMBOLS_H
#define KELSCRIPTSYMBOLS_H

#include "kelscripttokenkind.h"
#include "kelsourcerange.h"

#include <string>
#include <vector>

// What a script declares and uses, with where: for hover, go to definition,
// references, rename, signature help and highlighting.

enum class KelScriptSymbolKind
{
    BUILT_IN_FUNCTION, // a row of the catalogue
    PREDECLARED,       // "Me" and "Player"
    VARIABLE,          // declared by the script
};

struct KelScriptSymbol
{
    std::string m_sName;
    KelScriptSymbolKind m_eKind = KelScriptSymbolKind::VARIABLE;
    // The data type code (keldatatype.h): a variable's type, a function's
    // return type, CHARACTER for "Me" and "Player".
    int m_iDataType = 0;
    // A built-in's position in the catalogue (0 to 429); -1 otherwise.
    int m_iCatalogueIndex = -1;
    // The name in the variable's declaration; built-ins and the two
    // predeclared names have none.
    bool m_bHasDeclaration = false;
    KelSourceRange m_Declaration;
};

// One appearance of a name: its declaration or a use.
struct KelScriptReference
{
    int m_iSymbol = -1; // index into KelScriptSymbols::m_Symbols
    KelSourceRange m_Range;
    bool m_bDeclaration = false;
};

// One call of a built-in whose argument list was read to its ")".
struct KelScriptCall
{
    int m_iSymbol = -1; // the function, index into KelScriptSymbols::m_Symbols
    KelSourceRange m_Name;
    KelSourceRange m_OpenParenthesis;
    KelSourceRange m_CloseParenthesis;
    std::vector<KelSourceRange> m_Arguments;
};

// The script's tokens as the scanner read them, comments included.
struct KelScriptToken
{
    KelScriptTokenKind m_eKind;
    KelSourceRange m_Range;
};

struct KelScriptSymbols
{
    // The symbols the script declares or uses: its variables in declaration
    // order, and the built-ins, "Me" and "Player" it names.
    std::vector<KelScriptSymbol> m_Symbols;
    // Every declaration and use in source order.
    std::vector<KelScriptReference> m_References;
    std::vector<KelScriptCall> m_Calls;
    std::vector<KelScriptToken> m_Tokens;

    // The symbol of that name; -1 when the script neither declares nor uses it.
    int Find(const std::string& sName) const;
};

#endif
