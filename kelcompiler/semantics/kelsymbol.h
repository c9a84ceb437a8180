#ifndef KELSYMBOL_H
#define KELSYMBOL_H

#include "kelfunctioninfo.h"
#include "keltextspan.h"

#include <cstdint>
#include <memory>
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
// A symbol made with the public constructors keeps copies of its name and
// text. The catalogue's symbols are constant data (KelCatalogueSymbols), and
// those the table makes itself point at text in the table's storage; a
// literal the table makes has no name stored at all: its generated name
// ("intconst7") is made when something asks for it.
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

    // A symbol whose name and text are stored elsewhere for as long as it
    // lives (null: none).
    static KelSymbol MakeWithStoredStrings(std::string_view Name, int iType, uint32_t uiValue, const char* pText,
                                           int iLineNumber)
    {
        return KelSymbol(Name.data(), static_cast<uint32_t>(Name.size()), iType, uiValue, pText, iLineNumber, 0);
    }
    // A literal of the given constant kind whose name is the generated one
    // of that number; the text, if any, is stored elsewhere.
    static KelSymbol MakeLiteral(int iType, uint32_t uiConstantNumber, uint32_t uiValue, const char* pText,
                                 int iLineNumber)
    {
        return KelSymbol(nullptr, 0, iType, uiValue, pText, iLineNumber, uiConstantNumber);
    }

    KelFunctionInfo* GetFunctionInfo() const { return m_pFunctionInfo; }
    void SetFunctionInfo(std::unique_ptr<KelFunctionInfo> pFunctionInfo);

    int GetType() const { return m_iType; }
    uint32_t GetValue() const { return m_Value; }
    int32_t GetIntValue() const { return static_cast<int32_t>(m_Value); }
    // The text of a string variable or constant; null when it has none.
    const char* GetText() const { return m_pText; }
    const char* GetName() const { return m_pName || !m_uiConstantNumber ? m_pName : GetLiteralName(); }
    size_t GetNameLength() const { return m_pName || !m_uiConstantNumber ? m_uiNameLength : GetLiteralNameLength(); }
    int GetLineNumber() const { return m_iLineNumber; }

    KelSymbol* GetNext() const { return m_pNext; }
    void SetNext(KelSymbol* pNext) { m_pNext = pNext; }
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int iIndex) { m_iIndex = iIndex; }

    // Where a script variable's name stands in its declaration.
    const KelTextSpan& GetDeclaration() const { return m_Declaration; }
    void SetDeclaration(const KelTextSpan& Span) { m_Declaration = Span; }

private:
    friend class KelCatalogueSymbols;
    friend class KelNameIndex; // reads the name of a symbol it holds, which is always stored

    constexpr KelSymbol() = default;
    KelSymbol(const char* pName, uint32_t uiNameLength, int iType, uint32_t uiValue, const char* pText, int iLineNumber,
              uint32_t uiConstantNumber)
        : m_pName(pName), m_pText(pText), m_uiNameLength(uiNameLength), m_iType(iType), m_Value(uiValue),
          m_iLineNumber(iLineNumber), m_uiConstantNumber(uiConstantNumber)
    {
    }
    // One of the catalogue's symbols, in place: all of it is static data.
    constexpr void MakeCatalogueEntry(std::string_view Name, int iType, KelFunctionInfo* pFunctionInfo,
                                      KelSymbol* pNext, int iIndex)
    {
        m_pName = Name.data();
        m_uiNameLength = static_cast<uint32_t>(Name.size());
        m_iType = iType;
        m_pFunctionInfo = pFunctionInfo;
        m_pNext = pNext;
        m_iIndex = iIndex;
    }

    const char* GetLiteralName() const;
    size_t GetLiteralNameLength() const;

    const char* m_pName = nullptr;
    const char* m_pText = nullptr;
    KelFunctionInfo* m_pFunctionInfo = nullptr;
    KelSymbol* m_pNext = nullptr;
    uint32_t m_uiNameLength = 0;
    int m_iType = SYMBOL_INT_VARIABLE;
    uint32_t m_Value = 0;
    int m_iLineNumber = 0;
    int m_iIndex = 0;
    // A literal made without a stored name: the number in its generated name.
    uint32_t m_uiConstantNumber = 0;
    KelTextSpan m_Declaration;
    // What a symbol made with the public constructors owns: its name and
    // text, one after the other, and the signature it was given.
    std::unique_ptr<char[]> m_pOwnedStrings;
    std::unique_ptr<KelFunctionInfo> m_pOwnedFunctionInfo;
};

#endif
