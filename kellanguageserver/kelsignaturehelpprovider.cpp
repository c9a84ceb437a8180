#include "kelsignaturehelpprovider.h"

#include "kelbuiltincatalogue.h"
#include "kelcataloguerow.h"
#include "kelclientcapabilities.h"
#include "keldocument.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <utility>

using nlohmann::json;

KelSignatureHelpProvider::KelActiveCall KelSignatureHelpProvider::FindActiveCall(const KelDocument& Document,
                                                                                uint32_t uiOffset)
{
    KelActiveCall Call;
    const KelScriptToken* pLiteral = Document.FindCommentOrString(uiOffset);
    if (pLiteral && pLiteral->m_eKind == KelScriptTokenKind::COMMENT)
        return Call;
    const std::vector<KelScriptToken>& Tokens = Document.GetSymbols().m_Tokens;
    // Walk back from the cursor over the tokens that end before it.
    size_t i = Document.FindFirstTokenFrom(uiOffset);
    int iDepth = 0;
    int iCommas = 0;
    // The token after the one at hand: at a call's "(", the first token of
    // its argument list.
    const KelScriptToken* pAfter = nullptr;
    while (i > 0)
    {
        const KelScriptToken& Token = Tokens[--i];
        if (Token.m_eKind == KelScriptTokenKind::COMMENT || Token.m_Range.m_uiEnd > uiOffset)
            continue;
        const KelScriptToken* pFollowing = std::exchange(pAfter, &Token);
        if (Token.m_eKind != KelScriptTokenKind::OPERATOR)
            continue;
        const std::string_view Text = Document.GetText(Token.m_Range);
        if (Text == ")")
            ++iDepth;
        else if (Text == "(")
        {
            if (iDepth > 0)
            {
                --iDepth;
                continue;
            }
            const KelScriptToken* pBefore = nullptr;
            for (size_t k = i; k > 0; --k)
                if (Tokens[k - 1].m_eKind != KelScriptTokenKind::COMMENT)
                {
                    pBefore = &Tokens[k - 1];
                    break;
                }
            if (pBefore && pBefore->m_eKind == KelScriptTokenKind::FUNCTION)
            {
                Call.m_iBuiltin = KelBuiltinCatalogue::Get().Find(Document.GetText(pBefore->m_Range));
                // A comma right after the "(" opens no argument: "Random(, 1.0, 2.0)"
                // passes two.
                const bool bLeadingComma =
                    pFollowing && pFollowing->m_eKind == KelScriptTokenKind::OPERATOR &&
                    Document.GetText(pFollowing->m_Range) == ",";
                Call.m_iParameter = bLeadingComma ? iCommas - 1 : iCommas;
                if (Call.m_iBuiltin >= 0)
                    return Call;
            }
            // A parenthesised expression: the call, if any, is further out.
            iCommas = 0;
        }
        else if (Text == "," && iDepth == 0)
            ++iCommas;
        else if ((Text == ";" || Text == "{" || Text == "}") && iDepth == 0)
            break;
    }
    Call.m_iBuiltin = -1;
    Call.m_iParameter = 0;
    return Call;
}

json KelSignatureHelpProvider::SignatureHelp(const KelDocument& Document, const KelPosition& Position,
                                             const KelClientCapabilities& Client)
{
    const KelActiveCall Call = FindActiveCall(Document, Document.ToOffset(Position));
    if (Call.m_iBuiltin < 0)
        return nullptr;
    const KelBuiltinCatalogue& Catalogue = KelBuiltinCatalogue::Get();
    const KelBuiltinCatalogue::KelSignature Signature = Catalogue.GetSignature(Call.m_iBuiltin);
    const bool bMarkdown = Client.m_bSignatureMarkdown;
    const char* pFormat = bMarkdown ? "markdown" : "plaintext";

    json Parameters = json::array();
    for (size_t i = 0; i < Signature.m_Parameters.size(); ++i)
    {
        const auto [iBegin, iEnd] = Signature.m_Parameters[i];
        json Parameter;
        if (Client.m_bSignatureLabelOffsets)
            Parameter["label"] = {iBegin, iEnd};
        else
            Parameter["label"] = Signature.m_sLabel.substr(static_cast<size_t>(iBegin), static_cast<size_t>(iEnd - iBegin));
        const std::string sDocumentation =
            Catalogue.GetParameterDescription(Call.m_iBuiltin, static_cast<int>(i), bMarkdown);
        if (!sDocumentation.empty())
            Parameter["documentation"] = {{"kind", pFormat}, {"value", sDocumentation}};
        Parameters.push_back(std::move(Parameter));
    }

    // Past the last parameter of a function that takes any number of
    // arguments, every argument is one of its "..."; an argument too many
    // of any other function stays at the last parameter, for the client
    // would take a number past the last for the first. A function without
    // parameters has no active one.
    const int iCount = static_cast<int>(Signature.m_Parameters.size());
    const int iActive = std::min(Call.m_iParameter, iCount - 1);

    json Information = {{"label", Signature.m_sLabel}, {"parameters", std::move(Parameters)}};
    const std::string sDescription = Catalogue.GetDescription(Call.m_iBuiltin, bMarkdown);
    if (!sDescription.empty())
        Information["documentation"] = {{"kind", pFormat}, {"value", sDescription}};
    if (Client.m_bSignatureActiveParameter && iActive >= 0)
        Information["activeParameter"] = iActive;
    json Help = {{"signatures", json::array({std::move(Information)})}, {"activeSignature", 0}};
    if (iActive >= 0)
        Help["activeParameter"] = iActive;
    return Help;
}
