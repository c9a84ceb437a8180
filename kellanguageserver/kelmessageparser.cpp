/*
 * Turns the raw body of a message into a JSON value and, when that fails, can still find the id a
 * reply needs. Parse first escapes bytes where KelUtf8 asks for it, then counts values and mends
 * lone surrogate escapes, and only then builds the tree. A body with long string values takes a
 * shortcut: the strings are decoded here, the JSON parser sees short markers in their place, and
 * the strings are moved in afterwards. When the shortcut declines, the whole body is parsed the
 * ordinary way. FindId scans the text itself, so it also works on a body that is cut off or
 * malformed.
 */
#include "kelmessageparser.h"

#include "kelutf8.h"

#include <nlohmann/json.hpp>

#include <cstdint>

using nlohmann::json;

namespace
{
// A decoded long string stands in the parsed message as a NUL, "KEL" and
// its number. Only a string literal that holds "\u0000" can begin with a
// NUL; a body with such a literal of its own is parsed as it is.
constexpr std::string_view s_Marker = "\\u0000KEL";

// What a lone surrogate escape stands for.
constexpr unsigned s_uiReplacement = 0xFFFD;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads exactly four hex digits from uiAt on, so "00e9" gives 233. On false ruiValue may hold a
// part of the number and must not be used.
bool ReadHex4(std::string_view Literal, size_t uiAt, unsigned& ruiValue)
{
    if (uiAt + 4 > Literal.size())
        return false;
    ruiValue = 0;
    for (size_t i = 0; i < 4; ++i)
    {
        const int iDigit = HexDigit(Literal[uiAt + i]);
        if (iDigit < 0)
            return false;
        ruiValue = ruiValue * 16 + static_cast<unsigned>(iDigit);
    }
    return true;
}

// Appends one code point as one to four bytes: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC.
// Surrogates are not checked here; DecodeString has joined or replaced them before it calls.
void AppendUtf8(std::string& sOut, unsigned uiCodePoint)
{
    if (uiCodePoint < 0x80)
        sOut += static_cast<char>(uiCodePoint);
    else if (uiCodePoint < 0x800)
    {
        sOut += static_cast<char>(0xC0 | (uiCodePoint >> 6));
        sOut += static_cast<char>(0x80 | (uiCodePoint & 0x3F));
    }
    else if (uiCodePoint < 0x10000)
    {
        sOut += static_cast<char>(0xE0 | (uiCodePoint >> 12));
        sOut += static_cast<char>(0x80 | ((uiCodePoint >> 6) & 0x3F));
        sOut += static_cast<char>(0x80 | (uiCodePoint & 0x3F));
    }
    else
    {
        sOut += static_cast<char>(0xF0 | (uiCodePoint >> 18));
        sOut += static_cast<char>(0x80 | ((uiCodePoint >> 12) & 0x3F));
        sOut += static_cast<char>(0x80 | ((uiCodePoint >> 6) & 0x3F));
        sOut += static_cast<char>(0x80 | (uiCodePoint & 0x3F));
    }
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Puts the decoded strings in place of their markers, everywhere in the
// message (without recursion: a message may nest deeply).
void PutBack(json& rMessage, std::vector<std::string>& Strings)
{
    // The pointers stay valid during the walk because no array or object grows or shrinks; strings
    // are only replaced in place.
    std::vector<json*> Pending{&rMessage};
    while (!Pending.empty())
    {
        json* pValue = Pending.back();
        Pending.pop_back();
        if (pValue->is_structured())
        {
            for (json& Child : *pValue)
                Pending.push_back(&Child);
            continue;
        }
        if (!pValue->is_string())
            continue;
        const std::string& sValue = pValue->get_ref<const std::string&>();
        // Parsed, the marker's escape is a single NUL, so the prefix is four characters and the
        // number starts at index 4. ParseWithLongStrings gives up on short literals holding that
        // escape, so a match here is one of its own markers and the index is in range.
        if (sValue.size() < 4 || sValue[0] != '\0' || sValue.compare(1, 3, "KEL") != 0)
            continue;
        size_t uiIndex = 0;
        for (size_t i = 4; i < sValue.size(); ++i)
            uiIndex = uiIndex * 10 + static_cast<size_t>(sValue[i] - '0');
        *pValue = std::move(Strings[uiIndex]);
    }
}
}

namespace
{
// uiFirst picks the half: 0xD800 tests for a high one (up to 0xDBFF), 0xDC00 for a low one (up to
// 0xDFFF).
bool IsSurrogate(unsigned uiUnit, unsigned uiFirst)
{
    return uiUnit >= uiFirst && uiUnit <= uiFirst + 0x3FF;
}

// One pass over the body, outside and inside its string literals: counts
// the values (each one after a '[', '{' or ',' outside strings, and the
// first), and writes every lone surrogate escape as "\ufffd" (the same
// length) into rsFixed, which is left empty when there was none.
size_t CountValuesAndFixSurrogates(std::string_view Body, std::string& rsFixed)
{
    rsFixed.clear();
    // For {"a":1,"b":[2]} the count is 1 plus one each for '{', ',' and '[', which is 4: the
    // object, 1, the array and 2. An empty array or object counts one too many, so the result is
    // an upper bound for valid JSON.
    size_t uiValues = 1;
    bool bInString = false;
    for (size_t i = 0; i < Body.size(); ++i)
    {
        const char c = Body[i];
        if (!bInString)
        {
            if (c == '"')
                bInString = true;
            else if (c == ',' || c == '[' || c == '{')
                ++uiValues;
            continue;
        }
        if (c == '"')
        {
            bInString = false;
            continue;
        }
        if (c != '\\' || i + 1 >= Body.size())
            continue;
        if (Body[i + 1] != 'u')
        {
            ++i; // the escaped character
            continue;
        }
        unsigned uiUnit = 0;
        // A malformed escape is left as it stands, for the JSON parser to reject.
        if (!ReadHex4(Body, i + 2, uiUnit))
        {
            ++i;
            continue;
        }
        unsigned uiLow = 0;
        // With i at the first backslash, the high half's digits are at i + 2 to i + 5, the second
        // escape starts at i + 6 and its digits at i + 8. A valid pair is twelve characters:
        // eleven skipped here and one by the loop.
        if (IsSurrogate(uiUnit, 0xD800) && i + 7 < Body.size() && Body[i + 6] == '\\' && Body[i + 7] == 'u' &&
            ReadHex4(Body, i + 8, uiLow) && IsSurrogate(uiLow, 0xDC00))
        {
            i += 11; // the pair
            continue;
        }
        if (IsSurrogate(uiUnit, 0xD800) || IsSurrogate(uiUnit, 0xDC00))
        {
            // The copy is made at the first lone half only. Four digits replace four, so offsets
            // in Body stay right for rsFixed.
            if (rsFixed.empty())
                rsFixed.assign(Body);
            rsFixed.replace(i + 2, 4, "fffd");
        }
        i += 5;
    }
    return uiValues;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
}

// Succeeds only for a string or integer id in the outermost object; the first "id" key decides,
// and a null or fractional value gives false. rId is written only on success, so callers set their
// own fallback.
bool KelMessageParser::FindId(std::string_view Body, json& rId)
{
    // Walk the outermost object: depth 1 is its own members.
    size_t uiDepth = 0;
    bool bExpectKey = false;
    for (size_t i = 0; i < Body.size(); ++i)
    {
        const char c = Body[i];
        if (c == '"')
        {
            size_t uiEnd = i + 1;
            while (uiEnd < Body.size() && Body[uiEnd] != '"')
                uiEnd += Body[uiEnd] == '\\' ? 2 : 1;
            if (uiEnd >= Body.size())
                return false;
            const std::string_view Literal = Body.substr(i + 1, uiEnd - i - 1);
            // A string counts as a key only right after the object's '{' or a ',' at depth 1. In
            // {"method":"id"} the second string is therefore a value and is passed over.
            const bool bKey = uiDepth == 1 && bExpectKey;
            i = uiEnd;
            if (!bKey)
                continue;
            bExpectKey = false;
            size_t uiAt = i + 1;
            while (uiAt < Body.size() && IsBlank(Body[uiAt]))
                ++uiAt;
            if (Literal != "id" || uiAt >= Body.size() || Body[uiAt] != ':')
                continue;
            ++uiAt;
            while (uiAt < Body.size() && IsBlank(Body[uiAt]))
                ++uiAt;
            if (uiAt >= Body.size())
                return false;
            // The value, and what follows it, which must end it.
            size_t uiValueEnd = uiAt;
            if (Body[uiAt] == '"')
            {
                ++uiValueEnd;
                while (uiValueEnd < Body.size() && Body[uiValueEnd] != '"')
                    uiValueEnd += Body[uiValueEnd] == '\\' ? 2 : 1;
                if (uiValueEnd >= Body.size())
                    return false;
                ++uiValueEnd;
            }
            else
            {
                if (Body[uiValueEnd] == '-')
                    ++uiValueEnd;
                while (uiValueEnd < Body.size() && IsDigit(Body[uiValueEnd]))
                    ++uiValueEnd;
            }
            size_t uiAfter = uiValueEnd;
            while (uiAfter < Body.size() && IsBlank(Body[uiAfter]))
                ++uiAfter;
            // Without a following ',' or '}' the value may be cut short: "id":12 at the end of a
            // partial body could have been 123. This also refuses 1.5, as the digits stop at the
            // point.
            if (uiAfter >= Body.size() || (Body[uiAfter] != ',' && Body[uiAfter] != '}'))
                return false;
            json Id = json::parse(Body.substr(uiAt, uiValueEnd - uiAt), nullptr, false);
            // A string id with a lone surrogate escape fails the plain parse, so it is tried again
            // with the escape replaced. For a number sFixed stays empty and the answer is false.
            if (Id.is_discarded() || !(Id.is_number_integer() || Id.is_string()))
            {
                std::string sFixed;
                CountValuesAndFixSurrogates(Body.substr(uiAt, uiValueEnd - uiAt), sFixed);
                Id = json::parse(sFixed, nullptr, false);
                if (sFixed.empty() || Id.is_discarded() || !Id.is_string())
                    return false;
            }
            rId = std::move(Id);
            return true;
        }
        if (c == '{')
        {
            ++uiDepth;
            bExpectKey = uiDepth == 1;
        }
        else if (c == '[')
            ++uiDepth;
        else if (c == '}' || c == ']')
        {
            if (uiDepth == 0)
                return false;
            --uiDepth;
        }
        else if (c == ',' && uiDepth == 1)
            bExpectKey = true;
        else if (uiDepth == 0 && !IsBlank(c))
            return false; // no object
    }
    return false;
}

// Decodes what stands between the quotes. False means a bare quote, a raw control character or a
// bad escape; rsValue then holds only the part before it.
bool KelMessageParser::DecodeString(std::string_view Literal, std::string& rsValue)
{
    rsValue.clear();
    // Decoding never lengthens the text (a six-character escape gives at most three bytes), so one
    // reservation is enough.
    rsValue.reserve(Literal.size());
    size_t i = 0;
    while (i < Literal.size())
    {
        // A run of plain characters at once.
        const size_t uiRunStart = i;
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // taken for control characters.
        while (i < Literal.size() && Literal[i] != '\\' && Literal[i] != '"' &&
               static_cast<unsigned char>(Literal[i]) >= 0x20)
            ++i;
        rsValue.append(Literal.substr(uiRunStart, i - uiRunStart));
        if (i == Literal.size())
            break;
        if (Literal[i] != '\\' || i + 1 == Literal.size())
            return false;
        const char cEscape = Literal[i + 1];
        i += 2;
        switch (cEscape)
        {
        case '"': rsValue += '"'; break;
        case '\\': rsValue += '\\'; break;
        case '/': rsValue += '/'; break;
        case 'b': rsValue += '\b'; break;
        case 'f': rsValue += '\f'; break;
        case 'n': rsValue += '\n'; break;
        case 'r': rsValue += '\r'; break;
        case 't': rsValue += '\t'; break;
        case 'u':
        {
            unsigned uiUnit = 0;
            if (!ReadHex4(Literal, i, uiUnit))
                return false;
            i += 4;
            if (uiUnit >= 0xDC00 && uiUnit <= 0xDFFF)
                uiUnit = s_uiReplacement; // a low half alone
            else if (uiUnit >= 0xD800 && uiUnit <= 0xDBFF)
            {
                unsigned uiLow = 0;
                if (i + 1 < Literal.size() && Literal[i] == '\\' && Literal[i + 1] == 'u' &&
                    ReadHex4(Literal, i + 2, uiLow) && uiLow >= 0xDC00 && uiLow <= 0xDFFF)
                {
                    i += 6;
                    // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                    // 0x1F600.
                    uiUnit = 0x10000 + ((uiUnit - 0xD800) << 10) + (uiLow - 0xDC00);
                }
                else
                    uiUnit = s_uiReplacement; // a high half alone
            }
            AppendUtf8(rsValue, uiUnit);
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// False does not mean the body is invalid, only that this way did not work out; Parse then parses
// the body whole and overwrites rMessage.
bool KelMessageParser::ParseWithLongStrings(std::string_view Body, json& rMessage)
{
    // Find the string literals: outside them no '"' stands, inside them a
    // backslash escapes the next character.
    std::string sShort;
    std::vector<std::string> Strings;
    // Everything in Body before uiCopied is already in sShort, either copied or replaced by a
    // marker.
    size_t uiCopied = 0;
    for (size_t i = 0; i < Body.size(); ++i)
    {
        if (Body[i] != '"')
            continue;
        size_t uiEnd = i + 1;
        // A backslash as the last character carries uiEnd past the end, hence the >= in the test
        // that follows.
        while (uiEnd < Body.size() && Body[uiEnd] != '"')
            uiEnd += Body[uiEnd] == '\\' ? 2 : 1;
        if (uiEnd >= Body.size())
            return false;
        const std::string_view Literal = Body.substr(i + 1, uiEnd - i - 1);
        if (Literal.size() < m_ciLongString)
        {
            if (Literal.find(s_Marker.substr(0, 6)) != std::string_view::npos)
                return false;
            i = uiEnd;
            continue;
        }
        // A key stays as it is.
        size_t uiAfter = uiEnd + 1;
        while (uiAfter < Body.size() && IsBlank(Body[uiAfter]))
            ++uiAfter;
        // PutBack visits values and not keys, so a marker standing for a key would never be
        // replaced.
        if (uiAfter < Body.size() && Body[uiAfter] == ':')
        {
            i = uiEnd;
            continue;
        }
        std::string sValue;
        if (!DecodeString(Literal, sValue))
            return false;
        sShort.append(Body.substr(uiCopied, i - uiCopied));
        sShort += '"';
        sShort += s_Marker;
        sShort += std::to_string(Strings.size());
        sShort += '"';
        Strings.push_back(std::move(sValue));
        uiCopied = uiEnd + 1;
        i = uiEnd;
    }
    if (Strings.empty())
        return false;
    sShort.append(Body.substr(uiCopied));
    rMessage = json::parse(sShort, nullptr, false);
    if (rMessage.is_discarded())
        return false;
    PutBack(rMessage, Strings);
    return true;
}

// On false, a non-empty psTooLarge tells a message with too many values from one that is not JSON;
// HandleBody chooses its error reply by that.
bool KelMessageParser::Parse(std::string_view Body, json& rMessage, std::string* psTooLarge)
{
    if (psTooLarge)
        psTooLarge->clear();
    // Body may be a view into this string from here on, so it has to live until the parse is done.
    std::string sEscaped;
    if (KelUtf8::NeedsEscape(Body))
    {
        sEscaped = KelUtf8::EscapeBytes(Body);
        Body = sEscaped;
    }
    std::string sFixed;
    // The limit is checked before a tree is built, so an excessive message never costs the memory
    // of its parsed values.
    if (CountValuesAndFixSurrogates(Body, sFixed) > m_ciMaxValues)
    {
        if (psTooLarge)
            *psTooLarge = "the message holds more than " + std::to_string(m_ciMaxValues) + " JSON values";
        return false;
    }
    if (!sFixed.empty())
    {
        // sFixed is a full copy of the text, so the buffer Body may still view can be replaced,
        // provided Body is pointed at the new one at once.
        sEscaped = std::move(sFixed);
        Body = sEscaped;
    }
    if (Body.size() >= m_ciLongString && ParseWithLongStrings(Body, rMessage))
        return true;
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    rMessage = json::parse(Body, nullptr, false);
    return !rMessage.is_discarded();
}
