/*
 * Turns the JSON of an initialize request into the flags that the server's answers consult. At
 * walks a path of keys and yields null where the path breaks off, so IsTrue and Lists need only
 * test the kind of the value they get. FromInitializeParams runs FromJson on the capabilities
 * first, then settles the completion search from an explicit option or, failing that, from the
 * client's name.
 */
#include "kelclientcapabilities.h"

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string_view>

namespace
{
using nlohmann::json;

// The value at a path of object keys; null when any step is missing.
const json& At(const json& Root, std::initializer_list<std::string_view> Path)
{
    // At returns a reference, so the null it hands out must outlive the call; static storage gives
    // it that.
    static const json s_Null;
    const json* pValue = &Root;
    for (std::string_view Key : Path)
    {
        if (!pValue->is_object())
            return s_Null;
        const auto it = pValue->find(Key);
        if (it == pValue->end())
            return s_Null;
        // This points into Root without copying, so the result of At lives only as long as the
        // JSON passed in.
        pValue = &*it;
    }
    return *pValue;
}

// The kind is tested before get<bool>, which would throw on anything else; a 1 or the string
// "true" counts as false.
bool IsTrue(const json& Root, std::initializer_list<std::string_view> Path)
{
    const json& Value = At(Root, Path);
    return Value.is_boolean() && Value.get<bool>();
}

bool Lists(const json& Root, std::initializer_list<std::string_view> Path, std::string_view Wanted)
{
    const json& Value = At(Root, Path);
    if (!Value.is_array())
        return false;
    // Items that are not strings are passed over, so a list such as ["utf-16", 8, "utf-8"] still
    // lists "utf-8".
    for (const json& Item : Value)
        if (Item.is_string() && Item.get_ref<const std::string&>() == Wanted)
            return true;
    return false;
}
}

KelClientCapabilities KelClientCapabilities::FromJson(const json& Capabilities)
{
    KelClientCapabilities Result;
    // UTF-8 needs no counting; take it whenever the client can.
    if (Lists(Capabilities, {"general", "positionEncodings"}, "utf-8"))
        Result.m_eEncoding = KelPositionEncoding::UTF8;
    else if (Lists(Capabilities, {"offsetEncoding"}, "utf-8"))
    {
        Result.m_eEncoding = KelPositionEncoding::UTF8;
        // Stays false when general.positionEncodings already gave UTF-8, even if the client sent
        // offsetEncoding too: the standard form wins.
        Result.m_bOffsetEncodingExtension = true;
    }
    else if (At(Capabilities, {"offsetEncoding"}).is_array())
        Result.m_bOffsetEncodingExtension = true;

    Result.m_bHoverMarkdown = Lists(Capabilities, {"textDocument", "hover", "contentFormat"}, "markdown");
    Result.m_bCompletionSnippets = IsTrue(Capabilities, {"textDocument", "completion", "completionItem", "snippetSupport"});
    Result.m_bCompletionMarkdown =
        Lists(Capabilities, {"textDocument", "completion", "completionItem", "documentationFormat"}, "markdown");
    Result.m_bCompletionResolvesDocumentation = Lists(
        Capabilities, {"textDocument", "completion", "completionItem", "resolveSupport", "properties"}, "documentation");
    Result.m_bSignatureMarkdown = Lists(
        Capabilities, {"textDocument", "signatureHelp", "signatureInformation", "documentationFormat"}, "markdown");
    Result.m_bSignatureLabelOffsets = IsTrue(
        Capabilities,
        {"textDocument", "signatureHelp", "signatureInformation", "parameterInformation", "labelOffsetSupport"});
    Result.m_bSignatureActiveParameter =
        IsTrue(Capabilities, {"textDocument", "signatureHelp", "signatureInformation", "activeParameterSupport"});
    Result.m_bRelatedInformation = IsTrue(Capabilities, {"textDocument", "publishDiagnostics", "relatedInformation"});
    Result.m_bHierarchicalSymbols =
        IsTrue(Capabilities, {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
    Result.m_bPrepareRename = IsTrue(Capabilities, {"textDocument", "rename", "prepareSupport"});
    // The capability is an object, and its presence alone is the offer; an empty one counts.
    Result.m_bCodeActionLiterals = At(Capabilities, {"textDocument", "codeAction", "codeActionLiteralSupport"}).is_object();
    return Result;
}

KelClientCapabilities KelClientCapabilities::FromInitializeParams(const json& Params)
{
    KelClientCapabilities Result = FromJson(At(Params, {"capabilities"}));
    // An explicit boolean wins over the name both ways: false turns the search off even for VS
    // Code. An option of another kind is treated as missing.
    const json& Option = At(Params, {"initializationOptions", "completionSearch"});
    if (Option.is_boolean())
        Result.m_bCompletionSearch = Option.get<bool>();
    else
    {
        // VS Code and its builds under other names.
        const json& Name = At(Params, {"clientInfo", "name"});
        // Names are compared whole and with case, so another build needs its own entry here.
        static constexpr std::string_view s_VsCodeNames[] = {"Visual Studio Code", "Visual Studio Code - Insiders",
                                                             "VSCodium", "Code - OSS"};
        if (Name.is_string())
            for (const std::string_view VsCode : s_VsCodeNames)
                Result.m_bCompletionSearch = Result.m_bCompletionSearch || Name.get_ref<const std::string&>() == VsCode;
    }
    return Result;
}
