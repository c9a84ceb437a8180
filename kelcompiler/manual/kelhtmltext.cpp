#include "kelhtmltext.h"

#include <array>
#include <cctype>

namespace
{
// The length of the piece of markup at the start of Text when it is one
// (compared without regard to case), 0 otherwise.
size_t MatchMarkup(std::string_view Text, std::string_view Markup)
{
    if (Text.size() < Markup.size())
        return 0;
    for (size_t i = 0; i < Markup.size(); ++i)
    {
        if (std::tolower(static_cast<unsigned char>(Text[i])) != Markup[i])
            return 0;
    }
    return Markup.size();
}
}

void AppendHtmlEscaped(std::string& sHtml, std::string_view Text)
{
    for (const char c : Text)
    {
        switch (c)
        {
        case '&':
            sHtml += "&amp;";
            break;
        case '<':
            sHtml += "&lt;";
            break;
        case '>':
            sHtml += "&gt;";
            break;
        case '"':
            sHtml += "&quot;";
            break;
        case '\'':
            sHtml += "&#39;";
            break;
        default:
            sHtml += c;
        }
    }
}

void AppendCatalogueTextAsHtml(std::string& sHtml, std::string_view Text)
{
    static constexpr std::array<std::string_view, 3> s_LineBreaks = {"<br>", "<br/>", "<br />"};
    size_t uiPlain = 0; // start of the text not yet appended
    for (size_t i = 0; i < Text.size(); ++i)
    {
        if (Text[i] != '<')
            continue;
        const std::string_view Rest = Text.substr(i);
        const char* pReplacement = nullptr;
        size_t uiLength = 0;
        for (const std::string_view LineBreak : s_LineBreaks)
        {
            if ((uiLength = MatchMarkup(Rest, LineBreak)) != 0)
            {
                // The line end makes the break a blank in the page's text too.
                pReplacement = "<br>\n";
                break;
            }
        }
        if (!pReplacement && (uiLength = MatchMarkup(Rest, "<p>")) != 0)
            pReplacement = "</p>\n<p>";
        if (!pReplacement && (uiLength = MatchMarkup(Rest, "</p>")) != 0)
            pReplacement = "\n";
        if (!pReplacement)
            continue;
        AppendHtmlEscaped(sHtml, Text.substr(uiPlain, i - uiPlain));
        sHtml += pReplacement;
        i += uiLength - 1;
        uiPlain = i + 1;
    }
    AppendHtmlEscaped(sHtml, Text.substr(uiPlain));
}
