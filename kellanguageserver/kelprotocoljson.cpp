/*
 * Converts positions and ranges to protocol JSON and reads request parameters back with checks.
 * The readers fetch members through Member and report a missing or wrongly typed one through Fail,
 * whose KelRpcError carries the invalid-params code, so callers need no checks of their own.
 */
#include "kelprotocoljson.h"

#include "kelrpcerror.h"

#include <nlohmann/json.hpp>

#include <climits>

using nlohmann::json;

namespace
{
[[noreturn]] void Fail(const char* pKey, const char* pWhat)
{
    throw KelRpcError(KelRpcError::m_ciInvalidParams, std::string("\"") + pKey + "\" " + pWhat);
}

// Returns a reference into Parent, which must outlive it; the same holds for ReadObject and
// ReadString.
const json& Member(const json& Parent, const char* pKey)
{
    if (!Parent.is_object())
        Fail(pKey, "is missing: its parent is not an object");
    const auto it = Parent.find(pKey);
    if (it == Parent.end())
        Fail(pKey, "is missing");
    return *it;
}
}

json KelProtocolJson::ToJson(const KelPosition& Position)
{
    return {{"line", Position.m_iLine}, {"character", Position.m_iCharacter}};
}

json KelProtocolJson::ToJson(const KelRange& Range)
{
    return {{"start", ToJson(Range.m_Start)}, {"end", ToJson(Range.m_End)}};
}

json KelProtocolJson::MakeLocation(const std::string& sUri, const KelRange& Range)
{
    return {{"uri", sUri}, {"range", ToJson(Range)}};
}

const json& KelProtocolJson::ReadObject(const json& Parent, const char* pKey)
{
    const json& Value = Member(Parent, pKey);
    if (!Value.is_object())
        Fail(pKey, "must be an object");
    return Value;
}

const std::string& KelProtocolJson::ReadString(const json& Parent, const char* pKey)
{
    const json& Value = Member(Parent, pKey);
    if (!Value.is_string())
        Fail(pKey, "must be a string");
    return Value.get_ref<const std::string&>();
}

int KelProtocolJson::ReadInteger(const json& Parent, const char* pKey)
{
    const json& Value = Member(Parent, pKey);
    // Asked first because is_number_integer is true for unsigned values too, and a huge one read
    // as signed could turn negative.
    if (Value.is_number_unsigned())
    {
        const auto uiValue = Value.get<json::number_unsigned_t>();
        // Values beyond int are clamped, not refused: 3000000000 becomes 2147483647.
        return uiValue > static_cast<json::number_unsigned_t>(INT_MAX) ? INT_MAX : static_cast<int>(uiValue);
    }
    // Negative numbers come here and keep their sign; a fraction such as 1.5 is neither kind and
    // fails below.
    if (Value.is_number_integer())
    {
        const auto iValue = Value.get<json::number_integer_t>();
        return iValue < INT_MIN ? INT_MIN : iValue > INT_MAX ? INT_MAX : static_cast<int>(iValue);
    }
    Fail(pKey, "must be an integer");
}

KelPosition KelProtocolJson::ReadPosition(const json& Position)
{
    return {ReadInteger(Position, "line"), ReadInteger(Position, "character")};
}

KelRange KelProtocolJson::ReadRange(const json& Range)
{
    return {ReadPosition(ReadObject(Range, "start")), ReadPosition(ReadObject(Range, "end"))};
}

std::string KelProtocolJson::ReadUri(const json& Params)
{
    return ReadString(ReadObject(Params, "textDocument"), "uri");
}
