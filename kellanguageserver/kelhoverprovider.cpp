/*
 * Answers a hover by finding the token at the cursor and choosing a text by the token's kind.
 * Hover turns the position into a byte offset, Describe makes the text from the built-in
 * catalogue, the symbol table or the word list, and an empty text becomes a null reply. The
 * client's Markdown flag is handed down through these steps, so that the text agrees with the kind
 * named in the reply.
 */
#include "kelhoverprovider.h"

#include "kelbuiltincatalogue.h"
#include "kelclientcapabilities.h"
#include "keldocument.h"
#include "kelprotocoljson.h"
#include "kelscriptwords.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace
{
// Markdown's code marks taken out, for a client that shows plain text.
std::string WithoutCodeMarks(std::string_view Text)
{
    std::string sOut;
    for (char c : Text)
        if (c != '`')
            sOut += c;
    return sOut;
}

// Both forms end with a line feed, so the "\n" a caller adds leaves a blank line before the
// sentence that follows.
std::string CodeBlock(const std::string& sCode, bool bMarkdown)
{
    return bMarkdown ? "```kel\n" + sCode + "\n```\n" : sCode + "\n";
}

// The text of a hover (Markdown or plain); empty where there is nothing.
std::string Describe(const KelDocument& Document, uint32_t uiOffset, bool bMarkdown)
{
    const KelScriptToken* pToken = Document.FindToken(uiOffset);
    if (!pToken)
        return {};
    const std::string Text(Document.GetText(pToken->m_Range));
    switch (pToken->m_eKind)
    {
    case KelScriptTokenKind::FUNCTION:
    {
        const int iIndex = KelBuiltinCatalogue::Get().Find(Text);
        return iIndex < 0 ? std::string() : KelBuiltinCatalogue::Get().GetDocumentation(iIndex, bMarkdown);
    }
    case KelScriptTokenKind::NAME:
    {
        // Tested before the symbol table, so these two names get their fixed text whatever the
        // script declares.
        if (Text == "Me" || Text == "Player")
            return CodeBlock("character " + Text, bMarkdown) + "\n" +
                   (Text == "Me" ? "The character that runs the script." : "The player's character.") + "\n";
        const KelScriptSymbols& Symbols = Document.GetSymbols();
        const int iSymbol = Symbols.Find(Text);
        const KelScriptSymbol* pSymbol = iSymbol < 0 ? nullptr : &Symbols.m_Symbols[static_cast<size_t>(iSymbol)];
        // A name missing from the table, one that is no variable and one without a declaration all
        // get the same answer.
        if (!pSymbol || pSymbol->m_eKind != KelScriptSymbolKind::VARIABLE || !pSymbol->m_bHasDeclaration)
            return bMarkdown ? "`" + Text + "` is not declared.\n" : Text + " is not declared.\n";
        const KelScriptSymbol& Symbol = *pSymbol;
        const std::string sDeclaration = std::string(KelScriptWords::GetTypeName(Symbol.m_iDataType)) + " " + Text;
        const int iLine = Document.GetPositions().GetLine(Symbol.m_Declaration.m_uiBegin) + 1;
        return CodeBlock(sDeclaration, bMarkdown) + "\nVariable declared on line " + std::to_string(iLine) + ".\n";
    }
    case KelScriptTokenKind::KEYWORD:
    case KelScriptTokenKind::TYPE:
    case KelScriptTokenKind::RESERVED:
    {
        const std::string sLine = KelScriptWords::Describe(Text);
        return bMarkdown ? sLine : WithoutCodeMarks(sLine);
    }
    default:
        return {};
    }
}

}

json KelHoverProvider::Hover(const KelDocument& Document, const KelPosition& Position,
                             const KelClientCapabilities& Client)
{
    const uint32_t uiOffset = Document.ToOffset(Position);
    const std::string sText = Describe(Document, uiOffset, Client.m_bHoverMarkdown);
    if (sText.empty())
        return nullptr;
    // The same lookup as in Describe, so the marked range is that of the token the text is about.
    const KelScriptToken* pToken = Document.FindToken(uiOffset);
    json Result = {{"contents", {{"kind", Client.m_bHoverMarkdown ? "markdown" : "plaintext"}, {"value", sText}}}};
    if (pToken)
        Result["range"] = KelProtocolJson::ToJson(Document.ToRange(pToken->m_Range));
    return Result;
}
