/*
 * Builds function symbols and hands them to the table: AI rows first, then the driver functions,
 * then the two characters. AddFunction makes its symbol the current one and the setters act on
 * that, so they must run before the next function begins.
 */
#include "kelfunctionfiller.h"

#include "kelcheck.h"
#include "kelsymboltable.h"

int KelFunctionFiller::FillSymbolTable()
{
    FillAIFunctions();
    m_DriverFunctions.FillDriverFunctions(*this);
    // This is the table's own count, so a function refused for its name is not in it.
    const int iNumberOfFunctions = m_Table.GetCount();

    m_pRefusedSymbol.reset();
    m_pCurrentSymbol = nullptr; // the fill is over; it may have pointed at the refused symbol

    for (const char* pName : {"Me", "Player"})
    {
        auto pCharacter = std::make_unique<KelSymbol>(pName, SYMBOL_CHARACTER, 0u, 0);
        m_Table.Add(pCharacter);
    }
    return iNumberOfFunctions;
}

void KelFunctionFiller::FillAIFunctions()
{
    for (const KelCatalogueRow& Row : GetAIFunctionRows())
        EnterSignature(Row);
}

int KelFunctionFiller::EnterSignature(const KelCatalogueRow& Row)
{
    AddFunction(Row.m_pName, Row.m_iIdentifier, Row.m_iNumberOfArguments, Row.m_iReturnType);
    int iNamedArguments = 0;
    // With three arguments of which the first two have names, positions 0 and 1 get their types,
    // position 2 stays UNDEFINED and 2 is returned.
    while (iNamedArguments < Row.m_iNumberOfArguments && Row.m_Arguments[iNamedArguments].m_pName)
    {
        SetArgumentType(iNamedArguments, Row.m_Arguments[iNamedArguments].m_iType);
        ++iNamedArguments;
    }
    if (Row.m_bVariableNumberOfArguments)
        SetVariableNumberOfArguments();
    return iNamedArguments;
}

void KelFunctionFiller::AddFunction(const char* pName, int iIdentifier, int iNumberOfArguments, int iReturnType)
{
    auto pSymbol = std::make_unique<KelSymbol>(pName, SYMBOL_FUNCTION, 0u, 0);
    KEL_CHECK(!pSymbol->GetFunctionInfo() && "!pSymbol->m_pFunctionInfo");
    auto pInfo = std::make_unique<KelFunctionInfo>();
    pInfo->SetFunctionIdentifier(iIdentifier);
    pInfo->SetReturnType(iReturnType);
    // This creates the type array, so it has to precede any SetArgumentType on the symbol.
    pInfo->SetNumberOfArguments(iNumberOfArguments);
    pSymbol->SetFunctionInfo(std::move(pInfo));

    // The raw pointer is taken first because a successful Add takes over pSymbol. A refused symbol
    // is kept alive below, since the setters still write through this pointer.
    m_pCurrentSymbol = pSymbol.get();
    if (!m_Table.Add(pSymbol))
        m_pRefusedSymbol = std::move(pSymbol);
}

void KelFunctionFiller::SetArgumentType(int iPosition, int iType)
{
    KEL_CHECK(m_pCurrentSymbol && m_pCurrentSymbol->GetFunctionInfo());
    m_pCurrentSymbol->GetFunctionInfo()->SetArgumentType(iPosition, iType);
}

void KelFunctionFiller::SetVariableNumberOfArguments()
{
    KEL_CHECK(m_pCurrentSymbol && "m_pCurrentSymbol");
    KEL_CHECK(m_pCurrentSymbol->GetFunctionInfo() && "m_pCurrentSymbol->GetFunctionInfo()");
    m_pCurrentSymbol->GetFunctionInfo()->SetVariableNumberOfArguments();
}
