#ifndef KELMESSAGEPARSER_H
#define KELMESSAGEPARSER_H

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>
#include <vector>

// The JSON of a message body. Bytes that are not UTF-8 are taken through
// KelUtf8's escape first. Long string values (a document's whole text,
// sent with every change) are decoded here in one pass and put into the
// parsed message afterwards, which saves most of the time of the parse;
// the result is the same as parsing the body as it is.
class KelMessageParser
{
public:
    // Strings of at least this many bytes, as written, are decoded here.
    static constexpr size_t m_ciLongString = 1024;

    // False when the body is not a JSON text.
    static bool Parse(std::string_view Body, nlohmann::json& rMessage);

    // The value of a JSON string literal written without its quotes; false
    // when it is not a valid one (a control character, a faulty escape, a
    // lone surrogate).
    static bool DecodeString(std::string_view Literal, std::string& rsValue);

private:
    static bool ParseWithLongStrings(std::string_view Body, nlohmann::json& rMessage);
};

#endif
