#ifndef KELMESSAGEPARSER_H
#define KELMESSAGEPARSER_H

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

// The JSON of a message body. Bytes that are not UTF-8 are taken through
// KelUtf8's escape first. A lone surrogate escape ("\ud800" without its
// other half, as JavaScript's JSON.stringify writes a string cut inside a
// pair) is taken as U+FFFD, the replacement character, which counts one
// UTF-16 unit like the lone unit the client counted. Long string values (a document's whole text,
// sent with every change) are decoded here in one pass and put into the
// parsed message afterwards, which saves most of the time of the parse;
// the result is the same as parsing the body as it is.
class KelMessageParser
{
public:
    // Strings of at least this many bytes, as written, are decoded here.
    static constexpr size_t m_ciLongString = 1024;

    // JSON values a message may hold: far more than any client sends (a
    // document's text is one), and few enough that a message of zeros in
    // an array cannot take gigabytes as parsed values.
    static constexpr size_t m_ciMaxValues = 2000000;

    // False when the body is not a JSON text, or holds more values than
    // m_ciMaxValues; psTooLarge (when given) then says which: empty for a
    // body that is no JSON, the reason for one too large.
    static bool Parse(std::string_view Body, nlohmann::json& rMessage, std::string* psTooLarge = nullptr);

    // The value of a JSON string literal written without its quotes; false
    // when it is not a valid one (a control character, a faulty escape). A
    // lone surrogate becomes U+FFFD.
    static bool DecodeString(std::string_view Literal, std::string& rsValue);

    // The "id" of a message whose body cannot be parsed as a whole: the
    // member of that name of the outermost object, an integer or a string,
    // where it stands complete before the fault. False when there is none.
    static bool FindId(std::string_view Body, nlohmann::json& rId);

private:
    static bool ParseWithLongStrings(std::string_view Body, nlohmann::json& rMessage);
};

#endif
