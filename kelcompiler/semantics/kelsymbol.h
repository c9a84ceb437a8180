#ifndef KELSYMBOL_H
#define KELSYMBOL_H

#include "kelfunctioninfo.h"
#include "kelsymboldetails.h"
#include "keltextspan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Symbol kinds. 5 and 6 are not used.
enum KelSymbolKind : int
{
    SYMBOL_STRING_VARIABLE = 0,
    SYMBOL_STRING_CONSTANT = 1,
    SYMBOL_FUNCTION = 2,
    SYMBOL_INT_CONSTANT = 3,
    SYMBOL_INT_VARIABLE = 4,
    SYMBOL_FLOAT_CONSTANT = 7,
    SYMBOL_FLOAT_VARIABLE = 8,
    SYMBOL_POINT_VARIABLE = 9,
    SYMBOL_WAYPOINT_VARIABLE = 10,
    SYMBOL_CHARACTER = 11,
    SYMBOL_OBJECT_VARIABLE = 12,
    SYMBOL_QUATERNION_VARIABLE = 13,
};

// One name of the compile's single scope, or one literal constant: a built-in
// function, "Me" or "Player", a script variable, a literal. The symbol table
// owns every symbol; everybody else points at them.
//
// Every symbol has a kind, a value, a line and its number in the table; a
// named one keeps the rest (name, text, signature, declaration) in its
// details. A symbol made with the public constructors owns its details and,
// in them, copies of its name and text. The catalogue's symbols and their
// details are constant data (KelCatalogueSymbols), and the variables the
// table declares have theirs in the table's storage. A literal the table
// makes has no details at all, only its text: its generated name
// ("intconst7") is spelt when something asks for it (GetNameText). A long script's symbols
// are mostly literals, so their record is kept small.
class KelSymbol
{
public:
    // A symbol with a 32-bit value: an int32 for integer kinds, the bits of a
    // single-precision float for float kinds, 0 for everything else.
    KelSymbol(const char* pName, int iType, uint32_t uiValue, int iLineNumber);
    // A string constant: the symbol keeps its own copy of the text (null
    // stays null).
    KelSymbol(const char* pName, int iType, const char* pText, int iLineNumber);
    KelSymbol(const KelSymbol&) = delete;
    KelSymbol& operator=(const KelSymbol&) = delete;
    ~KelSymbol();

    // A named symbol whose details are stored elsewhere for as long as it
    // lives.
    static KelSymbol MakeWithStoredDetails(KelSymbolDetails* pDetails, int iType)
    {
        return KelSymbol(pDetails, iType, 0u, 0, 0);
    }
    // A literal of the given constant kind whose name is the generated one
    // of that number (which is not 0); the text, if any, is stored
    // elsewhere.
    static KelSymbol MakeLiteral(int iType, uint32_t uiConstantNumber, uint32_t uiValue, const char* pText,
                                 int iLineNumber)
    {
        return KelSymbol(pText, uiConstantNumber, iType, uiValue, iLineNumber);
    }

    KelFunctionInfo* GetFunctionInfo() const { return m_uiConstantNumber ? nullptr : m_pDetails->m_pFunctionInfo; }
    void SetFunctionInfo(std::unique_ptr<KelFunctionInfo> pFunctionInfo);

    int GetType() const { return m_iType; }
    uint32_t GetValue() const { return m_Value; }
    int32_t GetIntValue() const { return static_cast<int32_t>(m_Value); }
    // The text of a string variable or constant; null when it has none.
    const char* GetText() const { return m_uiConstantNumber ? m_pLiteralText : m_pDetails->m_pText; }
    // The stored name; null for a literal the table made, whose name is
    // only spelt by GetNameText.
    const char* GetName() const { return m_uiConstantNumber ? nullptr : m_pDetails->m_pName; }
    size_t GetNameLength() const { return m_uiConstantNumber ? 0 : m_pDetails->m_uiNameLength; }
    // The name, a literal's generated one included ("intconst7").
    std::string GetNameText() const;
    int GetLineNumber() const { return m_iLineNumber; }

    KelSymbol* GetNext() const { return m_pNext; }
    void SetNext(KelSymbol* pNext) { m_pNext = pNext; }
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int iIndex) { m_iIndex = iIndex; }

    // Where a script variable's name stands in its declaration; empty for
    // the others.
    const KelTextSpan& GetDeclaration() const
    {
        return m_uiConstantNumber ? m_ciNoDeclaration : m_pDetails->m_Declaration;
    }
    // Only a named symbol has a declaration.
    void SetDeclaration(const KelTextSpan& Span);

private:
    friend class KelCatalogueSymbols;
    friend class KelNameIndex; // reads the name of a symbol it holds, which is always stored

    static constexpr KelTextSpan m_ciNoDeclaration = {};

    constexpr KelSymbol() = default;
    KelSymbol(KelSymbolDetails* pDetails, int iType, uint32_t uiValue, int iLineNumber, uint32_t uiConstantNumber)
        : m_pDetails(pDetails), m_uiConstantNumber(uiConstantNumber), m_iType(iType), m_Value(uiValue),
          m_iLineNumber(iLineNumber)
    {
    }
    KelSymbol(const char* pLiteralText, uint32_t uiConstantNumber, int iType, uint32_t uiValue, int iLineNumber)
        : m_pLiteralText(pLiteralText), m_uiConstantNumber(uiConstantNumber), m_iType(iType), m_Value(uiValue),
          m_iLineNumber(iLineNumber)
    {
    }
    // One of the catalogue's symbols, in place: all of it is static data.
    constexpr void MakeCatalogueEntry(KelSymbolDetails* pDetails, std::string_view Name, int iType,
                                      KelFunctionInfo* pFunctionInfo, KelSymbol* pNext, int iIndex)
    {
        pDetails->m_pName = Name.data();
        pDetails->m_uiNameLength = static_cast<uint32_t>(Name.size());
        pDetails->m_pFunctionInfo = pFunctionInfo;
        m_pDetails = pDetails;
        m_iType = iType;
        m_pNext = pNext;
        m_iIndex = iIndex;
    }

    // A literal (m_uiConstantNumber not 0) has its text here, every other
    // symbol its details: they are there from the moment it is made.
    union
    {
        KelSymbolDetails* m_pDetails = nullptr;
        const char* m_pLiteralText;
    };
    KelSymbol* m_pNext = nullptr;
    // A literal made by the table: the number in its generated name.
    uint32_t m_uiConstantNumber = 0;
    int m_iType = SYMBOL_INT_VARIABLE;
    uint32_t m_Value = 0;
    int m_iLineNumber = 0;
    int m_iIndex = 0;
    // Made with the public constructors: the details are this symbol's own,
    // freed with it. A flag rather than an owning pointer beside m_pDetails:
    // it fits in the record's padding, and a literal's record stays 40 bytes.
    bool m_bOwnsDetails = false;
};

#endif
