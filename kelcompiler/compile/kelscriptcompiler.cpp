#include "kelscriptcompiler.h"

#include "kelarena.h"
#include "kelcataloguerow.h"
#include "kelcataloguesymbols.h"
#include "kelcheck.h"
#include "kelcompilecontext.h"
#include "keldatasegment.h"
#include "keldiagnostics.h"
#include "kelflextobisonpasserstack.h"
#include "kelfrontend.h"
#include "kelintinstr.h"
#include "keloutermoststatementtranslator.h"
#include "kelprogram.h"
#include "kelreferencerecorder.h"
#include "kelscannerfatalerror.h"
#include "kelscripttokensink.h"
#include "kelsourcetext.h"
#include "kelsuggestion.h"
#include "kelsymboltable.h"
#include "keltreenode.h"
#include "kelwarninganalyzer.h"

#include <climits>
#include <algorithm>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

namespace
{

// How many different undeclared names of one script get a suggestion.
constexpr size_t g_ciMaxSuggestedNames = 64;

// The scanner's buffer length is an int with room for its two end markers.
constexpr size_t g_ciMaxScannedSize = static_cast<size_t>(INT_MAX) - 2;

int DataTypeOfSymbol(const KelSymbol& Symbol)
{
    switch (Symbol.GetType())
    {
    case SYMBOL_STRING_VARIABLE:
    case SYMBOL_STRING_CONSTANT:
        return STRING;
    case SYMBOL_INT_VARIABLE:
    case SYMBOL_INT_CONSTANT:
        return INT;
    case SYMBOL_FLOAT_VARIABLE:
    case SYMBOL_FLOAT_CONSTANT:
        return FLOAT;
    case SYMBOL_POINT_VARIABLE:
        return POINT;
    case SYMBOL_WAYPOINT_VARIABLE:
        return WAYPOINT;
    case SYMBOL_CHARACTER:
        return CHARACTER;
    case SYMBOL_OBJECT_VARIABLE:
        return OBJECT;
    case SYMBOL_QUATERNION_VARIABLE:
        return QUATERNION;
    case SYMBOL_FUNCTION:
        return Symbol.GetFunctionInfo() ? Symbol.GetFunctionInfo()->GetReturnType() : UNDEFINED;
    default:
        return UNDEFINED;
    }
}

const KelCatalogueRow* GetCatalogueRow(int iIndex)
{
    const auto AIRows = GetAIFunctionRows();
    const auto DriverRows = GetDriverFunctionRows();
    if (iIndex >= 0 && static_cast<size_t>(iIndex) < AIRows.size())
        return &AIRows[static_cast<size_t>(iIndex)];
    const size_t uiDriver = static_cast<size_t>(iIndex) - AIRows.size();
    if (iIndex >= 0 && uiDriver < DriverRows.size())
        return &DriverRows[uiDriver];
    return nullptr;
}

// "'Wait' takes 1 argument: FLOAT Time".
std::string DescribeSignature(const KelSymbol& Function, const KelCatalogueRow* pRow)
{
    const KelFunctionInfo* pInfo = Function.GetFunctionInfo();
    std::string sNote = std::string("'") + Function.GetName() + "' takes ";
    if (!pInfo)
        return sNote + "no arguments";
    if (pInfo->HasVariableNumberOfArguments())
        return sNote + "any number of arguments of any type";
    const int iCount = pInfo->GetNumberOfArguments();
    if (iCount == 0)
        return sNote + "no arguments";
    sNote += std::to_string(iCount) + (iCount == 1 ? " argument: " : " arguments: ");
    for (int i = 0; i < iCount; ++i)
    {
        if (i > 0)
            sNote += ", ";
        const char* pName = pRow && i < g_ciMaxCatalogueArguments ? pRow->m_Arguments[i].m_pName : nullptr;
        if (!pName)
        {
            sNote += "a value of any type";
            continue;
        }
        sNote += KelTreeNode::GetDataTypeName(pInfo->GetArgumentType(i));
        sNote += ' ';
        sNote += pName;
    }
    return sNote;
}

// Everything that lives only while one compile runs, and the output it
// fills as it goes.
class KelCompileRun
{
public:
    KelCompileRun(const KelCompileInput& Input, KelCompileOutput& Output, KelArena& SyntaxTreeArena,
                  KelArena& InstructionArena, KelSymbolTable& SymbolTable)
        : m_Input(Input), m_Output(Output), m_Text(Input.m_Source), m_Context(SyntaxTreeArena, SymbolTable),
          m_InstructionArena(InstructionArena)
    {
    }
    ~KelCompileRun() { Leave(); }
    KelCompileRun(const KelCompileRun&) = delete;
    KelCompileRun& operator=(const KelCompileRun&) = delete;

    void Run();
    // Takes down the diagnostics reported so far (also after an exception).
    void TakeDiagnostics();
    // Lets the scanner go after an exception.
    void EndScanning() { ::EndScanning(m_Context); }

private:
    void Parse();
    void Encode(KelOutermostStatementTranslator& Translator, std::unique_ptr<KelProgram>& pProgram);
    void TakeSymbols();
    // The table's symbols in table order, taken once something needs them.
    void TakeTableOrder();
    void AddNotes(const KelReportedError& Error, KelDiagnostic& Diagnostic);
    // The symbol's index in the output; a symbol of the table is found by
    // its number, its place in the table, anything else by the map.
    int GetSymbolIndex(const KelSymbol* pSymbol)
    {
        const size_t uiPlace = static_cast<size_t>(pSymbol->GetIndex());
        if (uiPlace < m_SymbolIndexByPlace.size() && m_TableOrder[uiPlace] == pSymbol &&
            m_SymbolIndexByPlace[uiPlace] >= 0)
            return m_SymbolIndexByPlace[uiPlace];
        return AddSymbol(pSymbol);
    }
    // The same for a symbol not found yet: the output's symbol made for it.
    [[gnu::noinline]] int AddSymbol(const KelSymbol* pSymbol);
    // Lets go of the memory the compiler keeps for the next compile.
    void Leave();

    const KelCompileInput& m_Input;
    KelCompileOutput& m_Output;
    KelSourceText m_Text;
    // Everything the compile shares between its phases.
    KelCompileContext m_Context;
    // The instructions of the statement being translated.
    KelArena& m_InstructionArena;
    int m_iNumberOfFunctions = 0;
    KelScriptTokenSink m_Tokens;
    KelReferenceRecorder m_References;
    std::unordered_map<const KelSymbol*, int> m_SymbolIndices; // of symbols not in the table
    std::vector<int> m_SymbolIndexByPlace; // by a table symbol's place; -1 before its first appearance
    std::vector<const KelSymbol*> m_TableOrder; // the table's symbols, for positions and suggestions
    std::vector<std::string_view> m_Names;      // their names, once a suggestion is wanted
    std::unordered_map<std::string, std::string> m_Suggestions;
};

void KelCompileRun::Run()
{
    m_Context.m_szSourceFilename = m_Input.m_sSourceName;

    auto pProgram = std::make_unique<KelProgram>();
    pProgram->SetName(m_Input.m_sSourceName.c_str());

    // The catalogue, then "Me" and "Player", and nothing else in the table:
    // constant data (KelCatalogueSymbols) the table puts first at no cost.
    m_Context.m_SymbolTable.BeginWithCatalogue();
    m_iNumberOfFunctions = KelCatalogueSymbols::GetNumberOfFunctions();
    m_Output.m_iNumberOfFunctionsInSymbolTable = m_iNumberOfFunctions;

    if (m_Text.GetScanned().size() > g_ciMaxScannedSize)
        throw KelScannerFatalError("input buffer overflow, can't enlarge buffer because scanner uses REJECT");

    // The code is generated while the script is parsed, one outermost
    // statement at a time (neither the tree nor the instructions of the
    // whole script are ever held).
    m_InstructionArena.Reset();
    KelOutermostStatementTranslator Translator(m_InstructionArena, m_Context);
    Translator.Reserve(m_Text.GetScanned().size());
    m_Context.m_pOutermostStatementTranslator = &Translator;
    std::optional<KelWarningAnalyzer> Warnings;
    if (m_Input.m_bWarnings)
        m_Context.m_pWarningAnalyzer = &Warnings.emplace(m_Context, m_Text.GetScanned());
    Parse();
    if (Warnings)
    {
        Warnings->Finish(m_Context.m_SymbolTable);
        m_Context.m_pWarningAnalyzer = nullptr;
    }

    if (m_Input.m_bCollectSymbols)
    {
        TakeTableOrder();
        TakeSymbols();
    }

    if (m_Context.m_iErrorCount == 0 && m_Context.m_pSyntaxTreeRoot)
    {
        KEL_CHECK(Translator.HasCode() && "a script without errors has its code");
        Encode(Translator, pProgram);
    }
    TakeDiagnostics();
    if (m_Context.m_iErrorCount == 0 && pProgram)
        m_Output.m_pProgram = std::move(pProgram);
    else
        m_Output.m_Map.clear();
}

void KelCompileRun::Parse()
{
    if (m_Input.m_bCollectSymbols)
    {
        m_References.Reserve(m_Text.GetScanned().size());
        m_Tokens.Reserve(m_Text.GetScanned().size());
        m_Context.m_pReferenceRecorder = &m_References;
    }
    BeginScanning(m_Context, m_Text.GetScanned(), m_Input.m_bCollectSymbols ? &m_Tokens : nullptr,
                  m_Text.ScannedEndsWithNul(m_Input.m_bSourceEndsWithNul));
    const int iParseResult = ParseScript(m_Context);
    ::EndScanning(m_Context);
    m_Context.m_pOutermostStatementTranslator = nullptr;
    m_Context.m_pReferenceRecorder = nullptr;
    m_Context.m_PasserStack.Reset();

    // A parse that gave up or ran out of stack has counted its error but
    // reported nothing: say why the compile fails, where the parser stopped.
    const KelTextSpan Stop = GetLastTokenSpan(m_Context);
    if (iParseResult == 1)
        m_Context.ReportError("syntax error: search lines above for syntax errors\n", ERROR_UNDECLARED_IDENTIFIER,
                              Stop);
    else if (iParseResult == 2)
        m_Context.ReportError("syntax error: script nested too deeply\n", ERROR_NESTED_TOO_DEEPLY, Stop);

    if (m_Context.m_pPendingIdentifier)
    {
        m_Context.ReportUndeclaredIdentifier(m_Context.m_pPendingIdentifier->c_str(),
                                             m_Context.m_PendingIdentifierSpan);
        m_Context.m_pPendingIdentifier.reset();
        ++m_Context.m_iErrorCount;
    }
}

void KelCompileRun::Encode(KelOutermostStatementTranslator& Translator, std::unique_ptr<KelProgram>& pProgram)
{
    if (!Translator.Finish())
    {
        pProgram.reset(); // the translator has reported why
        return;
    }
    pProgram->m_iCodeSegmentSize = Translator.GetCodeLength();
    pProgram->m_pCodeSegment = Translator.TakeCode();
    // Every symbol has had its number since it entered the table.
    m_Output.m_Map = Translator.TakeMap();
    // Nothing reads the source after this unless a diagnostic needs its
    // range or the caller asked for its symbols or warnings.
    if (m_Input.m_ppReleasableSource && !m_Input.m_bCollectSymbols && !m_Input.m_bWarnings &&
        m_Context.m_ReportedErrors.empty() && m_Context.m_ReportedWarnings.empty())
    {
        m_Text = KelSourceText(std::string_view("", 0));
        m_Input.m_ppReleasableSource->reset();
    }
    MakeDataSegment(*pProgram, m_Context.m_SymbolTable);
}

int KelCompileRun::AddSymbol(const KelSymbol* pSymbol)
{
    const size_t uiPlace = static_cast<size_t>(pSymbol->GetIndex());
    const bool bInTable = uiPlace < m_SymbolIndexByPlace.size() && m_TableOrder[uiPlace] == pSymbol;
    const int iIndex = static_cast<int>(m_Output.m_Symbols.m_Symbols.size());
    if (bInTable)
        m_SymbolIndexByPlace[uiPlace] = iIndex;
    else
    {
        const auto [it, bNew] = m_SymbolIndices.try_emplace(pSymbol, iIndex);
        if (!bNew)
            return it->second;
    }
    KelScriptSymbol& Symbol = m_Output.m_Symbols.m_Symbols.emplace_back();
    Symbol.m_sName = pSymbol->GetName() ? pSymbol->GetName() : "";
    Symbol.m_iDataType = DataTypeOfSymbol(*pSymbol);
    if (pSymbol->GetType() == SYMBOL_FUNCTION)
    {
        Symbol.m_eKind = KelScriptSymbolKind::BUILT_IN_FUNCTION;
        // The catalogue's functions stand first in the table, in catalogue
        // order.
        if (bInTable && uiPlace < static_cast<size_t>(m_iNumberOfFunctions))
            Symbol.m_iCatalogueIndex = static_cast<int>(uiPlace);
        else if (!bInTable)
            for (int i = 0; i < m_iNumberOfFunctions && i < static_cast<int>(m_TableOrder.size()); ++i)
                if (m_TableOrder[static_cast<size_t>(i)] == pSymbol)
                    Symbol.m_iCatalogueIndex = i;
    }
    else if (pSymbol->GetType() == SYMBOL_CHARACTER && pSymbol->GetDeclaration().m_uiEnd == 0)
        Symbol.m_eKind = KelScriptSymbolKind::PREDECLARED;
    else
    {
        Symbol.m_eKind = KelScriptSymbolKind::VARIABLE;
        Symbol.m_bHasDeclaration = true;
        Symbol.m_Declaration = m_Text.ToRange(pSymbol->GetDeclaration());
    }
    return iIndex;
}

void KelCompileRun::TakeSymbols()
{
    KelScriptSymbols& Symbols = m_Output.m_Symbols;
    m_SymbolIndexByPlace.assign(m_TableOrder.size(), -1);
    // The variables in declaration order first.
    for (const KelSymbol* pSymbol : m_TableOrder)
        if (pSymbol->GetDeclaration().m_uiEnd != 0 && pSymbol->GetType() != SYMBOL_FUNCTION)
            GetSymbolIndex(pSymbol);
    const std::vector<KelReferenceRecorder::KelReference>& References = m_References.GetReferences();
    Symbols.m_References.reserve(References.size());
    for (const KelReferenceRecorder::KelReference& Reference : References)
        Symbols.m_References.push_back(
            {GetSymbolIndex(Reference.m_pSymbol), m_Text.ToRange(Reference.m_Span), Reference.m_bDeclaration});
    const std::vector<KelReferenceRecorder::KelCall>& Calls = m_References.GetCalls();
    const KelTextSpan* pArguments = m_References.GetArguments().data();
    Symbols.m_Calls.reserve(Calls.size());
    for (const KelReferenceRecorder::KelCall& Recorded : Calls)
    {
        KelScriptCall& Call = Symbols.m_Calls.emplace_back();
        Call.m_iSymbol = GetSymbolIndex(Recorded.m_pFunction);
        Call.m_Name = m_Text.ToRange(Recorded.m_Name);
        Call.m_OpenParenthesis = m_Text.ToRange(Recorded.m_OpenParenthesis);
        // One block of the call's size for its arguments.
        Call.m_Arguments.resize(Recorded.m_uiNumberOfArguments);
        for (uint32_t i = 0; i < Recorded.m_uiNumberOfArguments; ++i)
            Call.m_Arguments[i] = m_Text.ToRange(pArguments[Recorded.m_uiFirstArgument + i]);
        Call.m_CloseParenthesis = m_Text.ToRange(Recorded.m_CloseParenthesis);
    }
    const std::span<const KelScriptTokenSink::KelToken> Tokens = m_Tokens.GetTokens();
    Symbols.m_Tokens.reserve(Tokens.size());
    for (const KelScriptTokenSink::KelToken& Token : Tokens)
        Symbols.m_Tokens.push_back({Token.m_eKind, m_Text.ToRange(Token.m_Span)});
}

void KelCompileRun::AddNotes(const KelReportedError& Error, KelDiagnostic& Diagnostic)
{
    switch (Error.m_iCode)
    {
    case ERROR_FUNCTION_ARGUMENT:
    case WARNING_ARGUMENT_TYPE:
    case ERROR_NOT_ENOUGH_ARGUMENTS:
    case ERROR_TOO_MANY_ARGUMENTS:
        if (Error.m_pSubject && Error.m_pSubject->GetType() == SYMBOL_FUNCTION)
        {
            int iIndex = -1;
            for (int i = 0; i < m_iNumberOfFunctions && i < static_cast<int>(m_TableOrder.size()); ++i)
                if (m_TableOrder[static_cast<size_t>(i)] == Error.m_pSubject)
                    iIndex = i;
            Diagnostic.m_Notes.push_back({DescribeSignature(*Error.m_pSubject, GetCatalogueRow(iIndex)), false, {}});
        }
        break;
    case ERROR_REDEFINITION:
        if (Error.m_pSubject)
        {
            const std::string sName = std::string("'") + Error.m_pSubject->GetName() + "'";
            if (Error.m_pSubject->GetType() == SYMBOL_FUNCTION)
                Diagnostic.m_Notes.push_back({sName + " is a built-in function", false, {}});
            else if (Error.m_pSubject->GetDeclaration().m_uiEnd == 0)
                Diagnostic.m_Notes.push_back({sName + " is declared by the language", false, {}});
            else
                Diagnostic.m_Notes.push_back(
                    {sName + " is first declared here", true, m_Text.ToRange(Error.m_pSubject->GetDeclaration())});
        }
        break;
    case ERROR_UNDECLARED_IDENTIFIER:
    case ERROR_WASTED_IDENTIFIER:
        if (!Error.m_sSubjectName.empty())
        {
            // A name mistyped once is often mistyped again. A script with
            // more undeclared names than g_ciMaxSuggestedNames gets no
            // suggestion for the rest: past a few, a suggestion helps
            // nobody, and each costs a search of the whole catalogue.
            auto itKnown = m_Suggestions.find(Error.m_sSubjectName);
            if (itKnown == m_Suggestions.end() && m_Suggestions.size() >= g_ciMaxSuggestedNames)
                break;
            if (itKnown == m_Suggestions.end())
            {
                // The names a script can write: a literal's generated name
                // is none of them.
                if (m_Names.empty())
                    for (const KelSymbol* pSymbol : m_TableOrder)
                        if (pSymbol->GetName())
                            m_Names.emplace_back(pSymbol->GetName(), pSymbol->GetNameLength());
                itKnown = m_Suggestions
                              .emplace(Error.m_sSubjectName,
                                       std::string(KelSuggestion::FindClosest(Error.m_sSubjectName, m_Names)))
                              .first;
            }
            if (!itKnown->second.empty())
                Diagnostic.m_Notes.push_back({"did you mean '" + itKnown->second + "'?", false, {}});
        }
        break;
    default:
        break;
    }
}

void KelCompileRun::TakeTableOrder()
{
    if (!m_TableOrder.empty())
        return;
    const KelSymbolTable& Table = m_Context.m_SymbolTable;
    m_TableOrder.reserve(static_cast<size_t>(Table.GetCount()));
    for (const KelSymbol* pSymbol = Table.GetFirst(); pSymbol; pSymbol = Table.GetNext(pSymbol))
        m_TableOrder.push_back(pSymbol);
}

void KelCompileRun::TakeDiagnostics()
{
    // Only the notes of a diagnostic look symbols up by their place.
    if (!m_Context.m_ReportedErrors.empty())
        TakeTableOrder();
    for (const KelReportedError& Error : m_Context.m_ReportedErrors)
    {
        KelDiagnostic& Diagnostic = m_Output.m_Diagnostics.emplace_back();
        Diagnostic.m_iCode = Error.m_iCode;
        Diagnostic.m_sMessage = Error.m_sMessage;
        if (!Diagnostic.m_sMessage.empty() && Diagnostic.m_sMessage.back() == '\n')
            Diagnostic.m_sMessage.pop_back();
        // The encoder's messages name the operation that gave them; the record
        // keeps the message alone.
        constexpr std::string_view EncoderPrefix = "KelIntInstr::CascadeCompileIntermediateToFinalByteCode : ";
        if (Error.m_iCode == 0 && Diagnostic.m_sMessage.starts_with(EncoderPrefix))
            Diagnostic.m_sMessage.erase(0, EncoderPrefix.size());
        Diagnostic.m_iPrintedLine = Error.m_iLine;
        Diagnostic.m_sPrintedText =
            Error.m_iCode == 0 ? Error.m_sMessage
                               : FormatErrorLine(m_Input.m_sSourceName, Error.m_iLine, Error.m_iCode, Error.m_sMessage);
        // A message without a code points at its line; the rest at their fault.
        Diagnostic.m_Range = Error.m_iCode == 0 ? m_Text.LineStartRange(Error.m_iLine) : m_Text.ToRange(Error.m_Span);
        AddNotes(Error, Diagnostic);
    }
    m_Context.m_ReportedErrors.clear();

    // The warnings after the errors, in source order.
    std::vector<KelReportedError>& Warnings = m_Context.m_ReportedWarnings;
    std::stable_sort(Warnings.begin(), Warnings.end(), [](const KelReportedError& A, const KelReportedError& B) {
        return A.m_Span.m_uiBegin < B.m_Span.m_uiBegin;
    });
    if (!Warnings.empty())
        TakeTableOrder();
    for (const KelReportedError& Warning : Warnings)
    {
        KelDiagnostic& Diagnostic = m_Output.m_Diagnostics.emplace_back();
        Diagnostic.m_eSeverity = KelDiagnosticSeverity::Warning;
        Diagnostic.m_iCode = Warning.m_iCode;
        Diagnostic.m_sMessage = Warning.m_sMessage;
        Diagnostic.m_iPrintedLine = Warning.m_iLine;
        Diagnostic.m_Range = m_Text.ToRange(Warning.m_Span);
        for (const KelReportedFix& Fix : Warning.m_Fixes)
        {
            KelDiagnosticFix& Taken = Diagnostic.m_Fixes.emplace_back();
            Taken.m_sTitle = Fix.m_sTitle;
            for (const KelReportedEdit& Edit : Fix.m_Edits)
                Taken.m_Edits.push_back({m_Text.ToRange(Edit.m_Span), Edit.m_sText});
        }
        AddNotes(Warning, Diagnostic);
    }
    Warnings.clear();
}

void KelCompileRun::Leave()
{
    ReleaseParserStacks(m_Context);
    // The arenas stay with the compiler, each with a block for the next
    // compile, and so does the table's storage (emptied down to the
    // catalogue).
    m_InstructionArena.Reset();
    m_Context.m_SyntaxTreeArena.Reset();
    m_Context.m_SymbolTable.BeginWithCatalogue();
}
}

KelScriptCompiler::KelScriptCompiler() = default;
KelScriptCompiler::~KelScriptCompiler() = default;

KelCompileOutput KelScriptCompiler::Compile(const KelCompileInput& Input)
{
    KelScriptCompiler Compiler;
    return Compiler.CompileScript(Input);
}

KelCompileOutput KelScriptCompiler::CompileScript(const KelCompileInput& Input)
{
    KelCompileOutput Output;
    try
    {
        KelCompileRun Run(Input, Output, m_SyntaxTreeArena, m_InstructionArena, m_SymbolTable);
        try
        {
            Run.Run();
        }
        catch (const KelScannerFatalError& Error)
        {
            Run.EndScanning();
            Run.TakeDiagnostics();
            Output.m_pProgram.reset();
            Output.m_Map.clear();
            Output.m_bScannerFatalError = true;
            Output.m_sFatalErrorMessage = Error.what();
        }
    }
    catch (const std::bad_alloc&)
    {
        Output.m_pProgram.reset();
        Output.m_Map.clear();
        Output.m_bOutOfMemory = true;
    }
    return Output;
}
