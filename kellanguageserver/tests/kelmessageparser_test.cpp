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

// A surrogate escape without its other half is U+FFFD (EF BF BD), in short
// strings and long ones, keys and values; a pair stays a pair, and text
// that only looks like an escape stays text.
TEST(KelMessageParser, TakesLoneSurrogatesAsReplacementCharacters)
{
    const std::string sFffd = "\xEF\xBF\xBD";
    const std::string sPlain = Long("int n; ");
    struct
    {
        const char* m_pWhat;
        std::string m_sBody;
        json m_Expected;
    } const aCases[] = {
        {"a high half alone", "{\"t\":\"a\\ud800b\"}", {{"t", "a" + sFffd + "b"}}},
        {"a low half alone", "{\"t\":\"a\\udc00b\"}", {{"t", "a" + sFffd + "b"}}},
        {"a high half at the end", "{\"t\":\"a\\uD8FF\"}", {{"t", "a" + sFffd}}},
        {"two high halves", "{\"t\":\"\\ud800\\ud800\"}", {{"t", sFffd + sFffd}}},
        {"a high half before another escape", "{\"t\":\"\\ud800\\u0041\"}", {{"t", sFffd + "A"}}},
        {"halves the wrong way round", "{\"t\":\"\\udc00\\ud800\"}", {{"t", sFffd + sFffd}}},
        {"a pair, then a half", "{\"t\":\"\\ud83d\\ude00\\ud83d\"}", {{"t", "\xF0\x9F\x98\x80" + sFffd}}},
        {"an escaped backslash before u", "{\"t\":\"\\\\ud800\"}", {{"t", "\\ud800"}}},
        {"in a key", "{\"k\\ud800\":1}", {{"k" + sFffd, 1}}},
        {"in a long string", "{\"t\":\"" + sPlain + "\\ud800\"}", {{"t", sPlain + sFffd}}},
        {"a high half alone in a long string", "{\"t\":\"" + sPlain + "\\ud83d\"}", {{"t", sPlain + sFffd}}},
        {"a low half alone in a long string", "{\"t\":\"" + sPlain + "\\ude00\"}", {{"t", sPlain + sFffd}}},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.m_pWhat);
        json Parsed;
        ASSERT_TRUE(KelMessageParser::Parse(Case.m_sBody, Parsed));
        EXPECT_EQ(Parsed, Case.m_Expected);
    }
}

// The id of a body that cannot be parsed, where it can still be read.
TEST(KelMessageParser, FindsTheIdOfABodyThatIsNoJson)
{
    struct
    {
        std::string m_sBody;
        json m_Id; // null: none
    } const aCases[] = {
        {"{\"jsonrpc\": \"2.0\", \"id\": 5, ", 5},
        {"{\"id\":-7,\"method\":", -7},
        {"{ \"method\" : \"x\" , \"id\" : \"a,}\\\"b\" }x", "a,}\"b"},
        {"{\"params\":{\"id\":5},\"id\":6,", 6},
        {"{\"params\":[{\"id\":5}],", nullptr},
        {"{\"text\":\"\\\"id\\\":4,\", \"x\":", nullptr},
        {"{\"id\": 5", nullptr},          // cut off: 5 may go on
        {"{\"id\": 1.5,", nullptr},      // no id a request may have
        {"{\"id\": true,", nullptr},
        {"{\"id\": \"s\\ud800\",", "s\xEF\xBF\xBD"},
        {"[{\"id\": 5},", nullptr},      // no object
        {"\"id\": 5,", nullptr},
        {"", nullptr},
    };
    for (const auto& Case : aCases)
    {
        SCOPED_TRACE(Case.m_sBody);
        json Id;
        const bool bFound = KelMessageParser::FindId(Case.m_sBody, Id);
        EXPECT_EQ(bFound, !Case.m_Id.is_null());
        if (bFound)
        {
            EXPECT_EQ(Id, Case.m_Id);
        }
    }
}

// A message of more values than a message may hold is refused before it is
// parsed, and says why; one of as many is taken.
TEST(KelMessageParser, RefusesMoreValuesThanAMessageMayHold)
{
    // "[0,0,...]" of n zeros holds n + 1 values: the array and its zeros.
    const auto Zeros = [](size_t uiCount) {
        std::string sBody = "[0";
        for (size_t i = 1; i < uiCount; ++i)
            sBody += ",0";
        return sBody + "]";
    };
    json Parsed;
    std::string sTooLarge;
    EXPECT_TRUE(KelMessageParser::Parse(Zeros(KelMessageParser::m_ciMaxValues - 1), Parsed, &sTooLarge));
    EXPECT_EQ(sTooLarge, "");
    EXPECT_FALSE(KelMessageParser::Parse(Zeros(KelMessageParser::m_ciMaxValues), Parsed, &sTooLarge));
    EXPECT_EQ(sTooLarge, "the message holds more than 2000000 JSON values");
    // Commas in strings are no values.
    EXPECT_TRUE(KelMessageParser::Parse("[\"" + std::string(3000000, ',') + "\"]", Parsed, &sTooLarge));
    EXPECT_FALSE(KelMessageParser::Parse("{", Parsed, &sTooLarge));
    EXPECT_EQ(sTooLarge, "");
}

TEST(KelMessageParser, TakesBytesThatAreNoUtf8ThroughTheEscape)
{
    const std::string sBody = "{\"text\":\"" + Long("a\xFF ") + "\"}";
    json Parsed;
    ASSERT_TRUE(KelMessageParser::Parse(sBody, Parsed));
    EXPECT_EQ(KelUtf8::RestoreBytes(Parsed["text"].get<std::string>()), Long("a\xFF "));
}
}
