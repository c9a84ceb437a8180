/*
 * Fills g_SymbolTable with the built-in functions from the catalogue rows and, on request, writes
 * a manual from the same rows. FillSymbolTable runs the AI rows and then the driver rows; for
 * each, EnterSignature calls AddFunction, which sets m_pCurrentSymbol, and the setters that follow
 * work on that symbol and on the manual's latest entry. So AddFunction has to come before any
 * setter.
 */
#include "kelfunctionfiller.h"

#include "kelcheck.h"
#include "kelmanualcreator.h"
#include "kelsymboltable.h"

KelFunctionFiller::KelFunctionFiller() = default;
KelFunctionFiller::~KelFunctionFiller() = default;

int KelFunctionFiller::FillSymbolTable(bool bCreateManual)
{
    m_bCreateManual = bCreateManual;
    if (m_bCreateManual)
        m_pManualCreator = std::make_unique<KelManualCreator>();

    FillAIFunctions();
    m_DriverFunctions.FillDriverFunctions(*this);
    // Counted before the two characters below are added, so the returned number leaves them out.
    const int iNumberOfFunctions = g_SymbolTable.GetCount();

    if (m_bCreateManual)
    {
        KEL_CHECK(m_pManualCreator);
        // The manual can be written only now, when both blocks have made their entries.
        m_pManualCreator->WriteOutManual();
        m_pManualCreator.reset();
    }
    m_pRefusedSymbol.reset();
    m_pCurrentSymbol = nullptr; // the fill is over; it may have pointed at the refused symbol

    for (const char* pName : {"Me", "Player"})
    {
        auto pCharacter = std::make_unique<KelSymbol>(pName, SYMBOL_CHARACTER, 0u, 0);
        g_SymbolTable.Add(pCharacter);
    }
    return iNumberOfFunctions;
}

void KelFunctionFiller::FillAIFunctions()
{
    for (const KelCatalogueRow& Row : GetAIFunctionRows())
    {
        const int iNamedArguments = EnterSignature(Row);
        SetDescriptions(Row.m_pDescription, Row.m_pReturnValueDescription);
        for (int i = 0; i < iNamedArguments; ++i)
            SetArgumentNameAndDescription(i, Row.m_Arguments[i].m_pName, Row.m_Arguments[i].m_pDescription);
    }
}

int KelFunctionFiller::EnterSignature(const KelCatalogueRow& Row)
{
    AddFunction(Row.m_pName, Row.m_iIdentifier, Row.m_iNumberOfArguments, Row.m_iReturnType);
    int iNamedArguments = 0;
    // Stops at the first argument without a name: a row with 5 arguments of which 3 are named
    // returns 3, though the symbol keeps 5 as its number. Testing the count first avoids reading
    // beyond the declared arguments.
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
    pInfo->SetNumberOfArguments(iNumberOfArguments);
    pSymbol->SetFunctionInfo(std::move(pInfo));

    // Taken before Add, which may take the symbol out of pSymbol.
    m_pCurrentSymbol = pSymbol.get();
    // A refused symbol is kept alive because m_pCurrentSymbol points at it and the setters for
    // this row still write to it. The next refusal replaces it, by which time m_pCurrentSymbol has
    // moved on.
    if (!g_SymbolTable.Add(pSymbol))
        m_pRefusedSymbol = std::move(pSymbol);

    if (m_bCreateManual)
    {
        KEL_CHECK(m_pManualCreator);
        // The manual gets its entry even when the table refused the symbol.
        m_pManualCreator->AddEntry(pName, iNumberOfArguments, iReturnType);
    }
}

void KelFunctionFiller::SetArgumentType(int iPosition, int iType)
{
    // Holds only between an AddFunction and the end of the fill, which clears m_pCurrentSymbol.
    KEL_CHECK(m_pCurrentSymbol && m_pCurrentSymbol->GetFunctionInfo());
    m_pCurrentSymbol->GetFunctionInfo()->SetArgumentType(iPosition, iType);
    if (m_bCreateManual)
    {
        KEL_CHECK(m_pManualCreator);
        m_pManualCreator->SetParameterType(iPosition, iType);
    }
}

void KelFunctionFiller::SetVariableNumberOfArguments()
{
    KEL_CHECK(m_pCurrentSymbol && "m_pCurrentSymbol");
    KEL_CHECK(m_pCurrentSymbol->GetFunctionInfo() && "m_pCurrentSymbol->GetFunctionInfo()");
    m_pCurrentSymbol->GetFunctionInfo()->SetVariableNumberOfArguments();
}

void KelFunctionFiller::SetDescriptions(const char* pFunctionDescription, const char* pReturnValueDescription)
{
    // Descriptions go to the manual alone, so without one there is nothing to store and callers
    // need not ask.
    if (!m_bCreateManual)
        return;
    KEL_CHECK(m_pManualCreator);
    m_pManualCreator->SetDescriptions(pFunctionDescription, pReturnValueDescription);
}

void KelFunctionFiller::SetArgumentNameAndDescription(int iPosition, const char* pName, const char* pDescription)
{
    if (!m_bCreateManual)
        return;
    KEL_CHECK(m_pManualCreator);
    m_pManualCreator->SetParameterNameAndDescription(iPosition, pName, pDescription);
}
