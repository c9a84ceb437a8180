/*
 * Runs the formatter over the document's text and turns the byte ranges of its edits into protocol
 * text edits. Both entry points name the script by the file name of its URI and end in ToEdits,
 * which converts the offsets through the same document, so they refer to the text that was
 * formatted.
 */
#include "kelformattingprovider.h"

#include "keldocument.h"
#include "kelformatter.h"
#include "kelprotocoljson.h"

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace
{
json ToEdits(const KelDocument& Document, const KelFormatResult& Result)
{
    json Edits = json::array();
    // A script that was not formatted gives an empty array, so the client has nothing to apply.
    if (!Result.IsFormatted())
        return Edits;
    for (const KelFormatEdit& Edit : Result.m_Edits)
        Edits.push_back({{"range", KelProtocolJson::ToJson(Document.ToRange(Edit.m_uiBegin, Edit.m_uiEnd))},
                         {"newText", Edit.m_sText}});
    return Edits;
}
}

json KelFormattingProvider::Format(const KelDocument& Document)
{
    return ToEdits(Document,
                   KelFormatter().Format(KelDocument::GetSourceName(Document.GetUri()), Document.GetText()));
}

json KelFormattingProvider::FormatRange(const KelDocument& Document, const KelRange& Range)
{
    return ToEdits(Document, KelFormatter().FormatRange(KelDocument::GetSourceName(Document.GetUri()),
                                                        Document.GetText(), Document.ToOffset(Range.m_Start),
                                                        Document.ToOffset(Range.m_End)));
}
