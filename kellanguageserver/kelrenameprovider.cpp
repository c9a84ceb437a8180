/*
 * Turns a rename request into checks and then into text edits for one document. KelSymbolFinder
 * says what stands at the cursor, RefuseTarget lets only a declared variable through, and
 * CheckNewName tests the new name against the language, the built-ins and the script. A refusal
 * travels as a message string, empty when there is none, and becomes a KelRpcError in
 * PrepareRename or Rename. The document itself stays unchanged; the caller gets JSON that
 * describes the edits.
 */
#include "kelrenameprovider.h"

#include "kelbuiltincatalogue.h"
#include "keldocument.h"
#include "kelprotocoljson.h"
#include "kelrpcerror.h"
#include "kelscriptwords.h"
#include "kelsymbolfinder.h"

#include <nlohmann/json.hpp>

using nlohmann::json;
using KelTargetKind = KelSymbolFinder::KelTargetKind;

namespace
{
std::string Quoted(const std::string& sName)
{
    return "'" + sName + "'";
}

// What a word of the language is, for a message; empty for any other word.
std::string DescribeWord(const std::string& sWord)
{
    // GetKind accepts the lower-case and the capitalised form, so "While" is reported as a keyword
    // just as "while" is, but "WHILE" gives an empty text.
    switch (KelScriptWords::GetKind(sWord))
    {
    case KelScriptWords::KelWordKind::STATEMENT:
        return Quoted(sWord) + " is a keyword";
    case KelScriptWords::KelWordKind::TYPE:
        return Quoted(sWord) + " is a type name";
    case KelScriptWords::KelWordKind::RESERVED:
        return Quoted(sWord) + " is a reserved word";
    default:
        return {};
    }
}

// Why the target cannot be renamed; empty for a variable.
std::string RefuseTarget(const KelSymbolFinder::KelTarget& Target)
{
    const std::string sOnly = "; only the script's variables can be renamed";
    switch (Target.m_eKind)
    {
    case KelTargetKind::VARIABLE:
        return {};
    case KelTargetKind::BUILT_IN:
        return Quoted(Target.m_sName) + " is a built-in function" + sOnly;
    case KelTargetKind::KEYWORD:
        return DescribeWord(Target.m_sName) + sOnly;
    case KelTargetKind::PREDECLARED:
        return Quoted(Target.m_sName) + " is declared by the language" + sOnly;
    case KelTargetKind::UNDECLARED:
        return Quoted(Target.m_sName) + " is not declared" + sOnly;
    default:
        return "there is no variable here" + sOnly;
    }
}
}

std::string KelRenameProvider::CheckNewName(const KelDocument& Document, const std::string& sNewName,
                                            const std::string& sOldName)
{
    if (!KelScriptWords::IsName(sNewName))
        return Quoted(sNewName) + " is not a name: a name is a letter or \"_\" followed by letters, digits and \"_\"";
    if (const std::string sWord = DescribeWord(sNewName); !sWord.empty())
        return sWord;
    if (KelBuiltinCatalogue::Get().Find(sNewName) >= 0)
        return Quoted(sNewName) + " is a built-in function";
    if (sNewName == "Me" || sNewName == "Player")
        return Quoted(sNewName) + " is declared by the language";
    // Must stand before the searches below: the old name is declared and used in the script, so
    // keeping it would otherwise be refused as already declared.
    if (sNewName == sOldName)
        return {};
    const KelScriptSymbols& Symbols = Document.GetSymbols();
    const int iSymbol = Symbols.Find(sNewName);
    if (iSymbol >= 0 && Symbols.m_Symbols[static_cast<size_t>(iSymbol)].m_eKind == KelScriptSymbolKind::VARIABLE)
        return Quoted(sNewName) + " is already declared";
    // An undeclared use of the name would come to mean the variable.
    for (const KelScriptToken& Token : Symbols.m_Tokens)
        if (Token.m_eKind == KelScriptTokenKind::NAME && Document.GetText(Token.m_Range) == sNewName)
            return Quoted(sNewName) + " is already used in the script";
    return {};
}

json KelRenameProvider::PrepareRename(const KelDocument& Document, const KelPosition& Position)
{
    const KelSymbolFinder::KelTarget Target = KelSymbolFinder::FindTarget(Document, Document.ToOffset(Position));
    if (Target.m_eKind == KelTargetKind::NONE)
        return nullptr;
    // Past the NONE test the target has a token, since FindTarget sets kind and token together;
    // the range below depends on that.
    if (const std::string sRefusal = RefuseTarget(Target); !sRefusal.empty())
        throw KelRpcError(KelRpcError::m_ciRequestFailed, sRefusal);
    return {{"range", KelProtocolJson::ToJson(Document.ToRange(Target.m_pToken->m_Range))},
            {"placeholder", Target.m_sName}};
}

json KelRenameProvider::Rename(const KelDocument& Document, const KelPosition& Position, const std::string& sNewName)
{
    const KelSymbolFinder::KelTarget Target = KelSymbolFinder::FindTarget(Document, Document.ToOffset(Position));
    // An empty spot needs no test of its own here: NONE falls to the default case of RefuseTarget,
    // so Rename throws where PrepareRename returns null.
    if (const std::string sRefusal = RefuseTarget(Target); !sRefusal.empty())
        throw KelRpcError(KelRpcError::m_ciRequestFailed, sRefusal);
    if (const std::string sRefusal = CheckNewName(Document, sNewName, Target.m_sName); !sRefusal.empty())
        throw KelRpcError(KelRpcError::m_ciRequestFailed, sRefusal);
    json Edits = json::array();
    // Each occurrence becomes an edit of its own. The ranges all refer to the text before the
    // rename, so they need no shifting when the new name is longer or shorter.
    for (const KelScriptToken* pToken : KelSymbolFinder::FindOccurrences(Document, Target))
        Edits.push_back({{"range", KelProtocolJson::ToJson(Document.ToRange(pToken->m_Range))}, {"newText", sNewName}});
    json Changes = json::object();
    // The edits are keyed by the document's URI, as the protocol's "changes" map requires.
    Changes[Document.GetUri()] = std::move(Edits);
    return {{"changes", std::move(Changes)}};
}
