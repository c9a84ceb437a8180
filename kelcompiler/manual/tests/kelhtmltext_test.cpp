/*
 * Checks the two HTML text functions with tables of input and exact expected output. One table
 * covers plain escaping, the other catalogue text, in which break and paragraph tags survive in a
 * normalised form.
 */
#include "kelhtmltext.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct KelHtmlCase
{
    const char* m_pText;
    const char* m_pHtml;
};

// Every character that means something in HTML becomes a reference; nothing
// else changes.
TEST(KelHtmlTextTest, EscapesTheCharactersHtmlGivesAMeaning)
{
    const KelHtmlCase Cases[] = {
        {"", ""},
        {"plain text 100% \t done", "plain text 100% \t done"},
        {"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
        {"say \"hi\" or 'bye'", "say &quot;hi&quot; or &#39;bye&#39;"},
        {"&amp; stays visible", "&amp;amp; stays visible"},
        {"<br>", "&lt;br&gt;"},
    };
    for (const KelHtmlCase& Case : Cases)
    {
        // The leading "[" shows that the function appends to the string and keeps what it already
        // holds.
        std::string sHtml = "[";
        AppendHtmlEscaped(sHtml, Case.m_pText);
        EXPECT_EQ(sHtml, std::string("[") + Case.m_pHtml) << Case.m_pText;
    }
}

// A catalogue text keeps its line and paragraph breaks; every other tag and
// character reference is shown as written.
TEST(KelHtmlTextTest, CatalogueTextKeepsOnlyItsBreaks)
{
    // A "<p>" is expected to close the open paragraph itself, so a "</P>" before it adds only a
    // line break. "<br" without its ">" and longer names such as "<brx>" or "<pre>" are no breaks
    // and must come out escaped.
    const KelHtmlCase Cases[] = {
        {"Waits.", "Waits."},
        {"First.<br>Second.", "First.<br>\nSecond."},
        {"First.<BR>Second.<br/>Third.<br />Fourth.", "First.<br>\nSecond.<br>\nThird.<br>\nFourth."},
        {"One.<p>Two.", "One.</p>\n<p>Two."},
        {"One.</P><P>Two.", "One.\n</p>\n<p>Two."},
        {"x < y & z", "x &lt; y &amp; z"},
        {"<b>bold</b> <script>alert(1)</script>", "&lt;b&gt;bold&lt;/b&gt; &lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<br", "&lt;br"},
        {"<brx>", "&lt;brx&gt;"},
        {"<pre>", "&lt;pre&gt;"},
        {"ends with <", "ends with &lt;"},
        {"<br><br>", "<br>\n<br>\n"},
    };
    for (const KelHtmlCase& Case : Cases)
    {
        std::string sHtml;
        AppendCatalogueTextAsHtml(sHtml, Case.m_pText);
        EXPECT_EQ(sHtml, Case.m_pHtml) << Case.m_pText;
    }
}
}
