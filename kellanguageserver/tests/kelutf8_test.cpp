// Well-formed UTF-8 and the escape that carries other bytes through JSON.

#include "kelutf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

namespace
{
TEST(KelUtf8, SequenceLengths)
{
    struct KelCase
    {
        std::string m_sBytes;
        size_t m_uiLength;
    };
    const KelCase Cases[] = {
        {"a", 1},
        {"\xC3\xA9", 2},
        {"\xE2\x82\xAC", 3},
        {"\xF0\x9F\x98\x80", 4},
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last
        {"\xF4\x90\x80\x80", 0},  // beyond U+10FFFF
        {"\xC0\x80", 0},          // an overlong form
        {"\xE0\x80\x80", 0},      // an overlong form
        {"\xF0\x80\x80\x80", 0},  // an overlong form
        {"\xED\xA0\x80", 0},      // a surrogate
        {"\xEF\xBF\xBF", 3},      // U+FFFF
        {"\x80", 0},              // a continuation byte alone
        {"\xC3", 0},              // cut off
        {"\xE2\x82", 0},          // cut off
        {"\xC3" "a", 0},          // not continued
        {"\xFF", 0},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(::testing::PrintToString(Case.m_sBytes));
        EXPECT_EQ(KelUtf8::GetSequenceLength(Case.m_sBytes, 0), Case.m_uiLength);
    }
}

TEST(KelUtf8, EscapedBytesPassThroughJsonAndComeBack)
{
    const std::string Texts[] = {
        "plain",
        "caf\xC3\xA9 \xF0\x9F\x98\x80",   // well-formed: unchanged
        "a\xFF" "b\x80\xC3",             // bytes that are not UTF-8
        "\xEF\x9E\x80 \xEF\x9F\xBF",     // the escape characters themselves
        std::string("nul\0inside", 10),
    };
    for (const std::string& sText : Texts)
    {
        SCOPED_TRACE(::testing::PrintToString(sText));
        // As a client that sends raw bytes writes the JSON text.
        const std::string sBody = "{\"text\":\"" + (sText.find('\0') == std::string::npos ? sText : "nul\\u0000inside") + "\"}";
        const std::string sEscaped = KelUtf8::NeedsEscape(sBody) ? KelUtf8::EscapeBytes(sBody) : sBody;
        const nlohmann::json Message = nlohmann::json::parse(sEscaped, nullptr, false);
        ASSERT_FALSE(Message.is_discarded());
        EXPECT_EQ(KelUtf8::RestoreBytes(Message["text"].get<std::string>()), sText);
    }
    EXPECT_FALSE(KelUtf8::NeedsEscape("caf\xC3\xA9"));
    EXPECT_TRUE(KelUtf8::NeedsEscape("a\xFF"));
    EXPECT_TRUE(KelUtf8::NeedsEscape("\xEF\x9E\x80"));
    EXPECT_EQ(KelUtf8::EscapeBytes("\xFF"), "\xEF\x9F\xBF");
}
}
