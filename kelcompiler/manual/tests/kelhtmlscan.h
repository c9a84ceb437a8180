#ifndef KELHTMLSCAN_H
#define KELHTMLSCAN_H

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A start tag of an HTML page as the tests read it: its name in lower case,
// its attributes in order (names in lower case, values with character
// references decoded), and where it starts in the page.
struct KelHtmlTag
{
    std::string m_sName;
    std::vector<std::pair<std::string, std::string>> m_Attributes;
    size_t m_uiOffset = 0;
};

// The start tags of a page in order. Comments, declarations (<!DOCTYPE ...>)
// and the contents of <script> and <style> are skipped; a "<" that begins no
// tag is text. Tolerant as browsers are: unquoted values and upper-case names
// as in Contents.htm and Manual.htm.
std::vector<KelHtmlTag> ScanHtmlTags(std::string_view Html);

// The value of an attribute (name in lower case), or null when the tag has
// none.
const std::string* FindHtmlAttribute(const KelHtmlTag& Tag, std::string_view Name);

// The text with character references decoded (&amp; &lt; &gt; &quot; &#39;
// and numeric ones), and percent escapes of a URL left as they are.
std::string DecodeHtmlText(std::string_view Text);

// The element content of the first element with this id: the text between
// its start tag and the matching end tag, nested elements of the same name
// counted. Empty when there is none.
std::string GetElementContent(std::string_view Html, std::string_view Id);
// The same for a tag that ScanHtmlTags found in Html.
std::string GetElementContent(std::string_view Html, const KelHtmlTag& Tag);

#endif
