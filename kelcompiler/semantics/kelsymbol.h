#ifndef KELSYMBOL_H
#define KELSYMBOL_H

#include "kelfunctioninfo.h"
#include "keltextspan.h"

#include <cstdint>
#include <memory>
#include <string>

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

    KelFunctionInfo* GetFunctionInfo() const { return m_pFunctionInfo.get(); }
    void SetFunctionInfo(std::unique_ptr<KelFunctionInfo> pFunctionInfo) { m_pFunctionInfo = std::move(pFunctionInfo); }

    int GetType() const { return m_iType; }
    uint32_t GetValue() const { return m_Value; }
    int32_t GetIntValue() const { return static_cast<int32_t>(m_Value); }
    // The text of a string variable or constant; null when it has none.
    const char* GetText() const { return m_bHasText ? m_sText.c_str() : nullptr; }
    const char* GetName() const { return m_bHasName ? m_sName.c_str() : nullptr; }
    size_t GetNameLength() const { return m_sName.size(); }
    int GetLineNumber() const { return m_iLineNumber; }

    KelSymbol* GetNext() const { return m_pNext; }
    void SetNext(KelSymbol* pNext) { m_pNext = pNext; }
    int GetIndex() const { return m_iIndex; }
    void SetIndex(int iIndex) { m_iIndex = iIndex; }

    // Where a script variable's name stands in its declaration.
    const KelTextSpan& GetDeclaration() const { return m_Declaration; }
    void SetDeclaration(const KelTextSpan& Span) { m_Declaration = Span; }

private:
    std::unique_ptr<KelFunctionInfo> m_pFunctionInfo;
    int m_iType;
    uint32_t m_Value = 0;
    std::string m_sText;   // the value of string kinds
    bool m_bHasText = false;
    std::string m_sName;
    bool m_bHasName = false;
    int m_iLineNumber;
    KelSymbol* m_pNext = nullptr;
    int m_iIndex = 0;
    KelTextSpan m_Declaration;
};

#endif
