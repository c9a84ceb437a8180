// The parse of message bodies: whatever way a long string is written, the
// message must be the one the JSON library makes of the body, and a body it
// refuses must be refused.

#include "kelmessageparser.h"
#include "kelutf8.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

using nlohmann::json;

namespace
{
// Longer than the strings the parser leaves to the library.
std::string Long(const std::string& sPiece)
{
    std::string sText;
    while (sText.size() < 2 * KelMessageParser::m_ciLongString)
        sText += sPiece;
    return sText;
}

TEST(KelMessageParser, GivesWhatTheJsonLibraryGives)
{
    const std::string sPlain = Long("int n; ");
    const std::string Bodies[] = {
        "{\"text\":\"" + sPlain + "\"}",
        // Every escape, a character of two bytes, one of four (a surrogate pair).
        "{\"text\":\"" + Long("a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\\u00e9\\u20AC\\ud83d\\ude00 ") + "\"}",
        "{\"text\":\"" + Long("\xC3\xA9") + "\"}",
        // Several long strings, nested, with blanks around them.
        "{\"a\":[ \"" + sPlain + "\" , {\"b\" : \"" + sPlain + "x\"}],\"c\":\"short\"}",
        // A long key stays as it is.
        "{\"" + sPlain + "\" : 1, \"v\": \"" + sPlain + "\"}",
        // A short string that looks like the parser's own marker.
        "{\"m\":\"\\u0000KEL0\",\"text\":\"" + sPlain + "\"}",
        "{\"text\":\"" + sPlain + "\\u0000\"}",
        // Faults: in the long string, around it, after it.
        "{\"text\":\"" + sPlain + "\\ud83d\"}",  // a high surrogate alone
        "{\"text\":\"" + sPlain + "\\ude00\"}",  // a low surrogate alone
        "{\"text\":\"" + sPlain + "\\x\"}",      // no such escape
        "{\"text\":\"" + sPlain + "\\u12\"}",    // too few digits
        "{\"text\":\"" + sPlain + "\t\"}",       // a control character as it is
        "{\"text\":\"" + sPlain + "\"",          // no closing brace
        "{\"text\":\"" + sPlain,                 // no closing quote
        "{\"text\":\"" + sPlain + "\"} x",       // something after the value
        "{\"text\" \"" + sPlain + "\"}",         // no colon
        "[\"" + sPlain + "\",]",
        "\"" + sPlain + "\"",
    };
    for (const std::string& sBody : Bodies)
    {
        SCOPED_TRACE(sBody.substr(0, 60) + " ... " + sBody.substr(sBody.size() - 20));
        json Parsed;
        const bool bParsed = KelMessageParser::Parse(sBody, Parsed);
        const json Expected = json::parse(sBody, nullptr, false);
        EXPECT_EQ(bParsed, !Expected.is_discarded());
        if (bParsed && !Expected.is_discarded())
        {
            EXPECT_EQ(Parsed, Expected);
        }
    }
}

TEST(KelMessageParser, TakesBytesThatAreNoUtf8ThroughTheEscape)
{
    const std::string sBody = "{\"text\":\"" + Long("a\xFF ") + "\"}";
    json Parsed;
    ASSERT_TRUE(KelMessageParser::Parse(sBody, Parsed));
    EXPECT_EQ(KelUtf8::RestoreBytes(Parsed["text"].get<std::string>()), Long("a\xFF "));
}
}
