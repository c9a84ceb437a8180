// Fuzz target: the language server's message layer, KelLanguageServer, fed
// the input as the byte stream a client sends: framing, JSON, the checks of
// each message, the life cycle, and the features the messages reach.
//
// Besides any sanitizer report, a run fails when
// - the server ends with a status other than 0 or 1;
// - what it writes is not a sequence of frames "Content-Length: N", an
//   empty line and N bytes of a JSON object with "jsonrpc": "2.0";
// - a message is neither a reply (an id, and either a result or an error
//   with an integer code and a message) nor a publication of diagnostics;
// - it writes a different number of replies than it counts, or fewer
//   replies with an id than requests;
// - the same input served again gives other output: nothing of one session
//   may reach the next;
// - a frame's body (or the whole input taken as one) parses otherwise than
//   the JSON library parses it with each lone surrogate escape written as
//   "\ufffd": long strings are decoded apart from the library, and must
//   come out the same. (A body of more values than a message may hold is
//   refused, and says so.)

#include "kelfuzzcheck.h"
#include "kellanguageserver.h"
#include "kelmessageparser.h"
#include "kelmessagereader.h"
#include "kelutf8.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{
struct KelSession
{
    std::string m_sOutput;
    int m_iStatus = 0;
    int m_iRequests = 0;
    int m_iReplies = 0;
};

KelSession Serve(std::string_view Input)
{
    KelSession Session;
    size_t uiAt = 0;
    KelLanguageServer Server(
        [&](char* pBuffer, size_t uiSize) {
            // Small reads, as a pipe delivers them.
            const size_t uiCount = std::min({uiSize, Input.size() - uiAt, size_t(97)});
            Input.copy(pBuffer, uiCount, uiAt);
            uiAt += uiCount;
            return uiCount;
        },
        [&](std::string_view Bytes) {
            Session.m_sOutput.append(Bytes);
            return true;
        });
    Session.m_iStatus = Server.Run();
    Session.m_iRequests = Server.GetDispatcher().GetRequestCount();
    Session.m_iReplies = Server.GetDispatcher().GetReplyCount();
    return Session;
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The 16-bit unit of the escape "\uXXXX" at uiAt, or -1.
long UnitAt(const std::string& sText, size_t uiAt)
{
    if (uiAt + 6 > sText.size() || sText[uiAt] != '\\' || sText[uiAt + 1] != 'u')
        return -1;
    for (size_t i = 2; i < 6; ++i)
        if (!IsHex(sText[uiAt + i]))
            return -1;
    return std::stol(sText.substr(uiAt + 2, 4), nullptr, 16);
}

// The body as the JSON library takes it: each lone surrogate escape inside
// a string written as "\ufffd".
std::string WithoutLoneSurrogates(std::string sText)
{
    bool bInString = false;
    for (size_t i = 0; i < sText.size(); ++i)
    {
        if (sText[i] == '"')
            bInString = !bInString;
        if (!bInString || sText[i] != '\\')
            continue;
        const long lUnit = UnitAt(sText, i);
        if (lUnit < 0xD800 || lUnit > 0xDFFF)
        {
            ++i; // any other escape, a faulty one included
            continue;
        }
        const long lNext = UnitAt(sText, i + 6);
        if (lUnit < 0xDC00 && lNext >= 0xDC00 && lNext <= 0xDFFF)
            i += 6; // a pair: the loop passes over the second half's backslash
        else
            sText.replace(i + 2, 4, "fffd");
        i += 5;
    }
    return sText;
}

void CheckParse(std::string_view Body)
{
    using nlohmann::json;
    json Parsed;
    std::string sTooLarge;
    const bool bParsed = KelMessageParser::Parse(Body, Parsed, &sTooLarge);
    if (!sTooLarge.empty())
    {
        KEL_FUZZ_CHECK(!bParsed);
        return;
    }
    const json Expected = json::parse(
        WithoutLoneSurrogates(KelUtf8::NeedsEscape(Body) ? KelUtf8::EscapeBytes(Body) : std::string(Body)), nullptr,
        false);
    KEL_FUZZ_CHECK(bParsed == !Expected.is_discarded());
    if (bParsed)
        KEL_FUZZ_CHECK(Parsed == Expected);
}

void CheckParses(std::string_view Input)
{
    CheckParse(Input);
    size_t uiAt = 0;
    KelMessageReader Reader([&](char* pBuffer, size_t uiSize) {
        const size_t uiCount = std::min(uiSize, Input.size() - uiAt);
        Input.copy(pBuffer, uiCount, uiAt);
        uiAt += uiCount;
        return uiCount;
    });
    std::string sBody;
    while (Reader.Read(sBody))
        CheckParse(sBody);
}

void CheckOutput(const KelSession& Session)
{
    using nlohmann::json;
    const std::string_view Output = Session.m_sOutput;
    constexpr std::string_view Header = "Content-Length: ";
    int iReplies = 0;
    int iRepliesWithId = 0;
    for (size_t uiAt = 0; uiAt < Output.size();)
    {
        KEL_FUZZ_CHECK(Output.substr(uiAt, Header.size()) == Header);
        uiAt += Header.size();
        size_t uiLength = 0;
        size_t uiDigits = 0;
        while (uiAt < Output.size() && Output[uiAt] >= '0' && Output[uiAt] <= '9')
        {
            uiLength = uiLength * 10 + static_cast<size_t>(Output[uiAt] - '0');
            ++uiAt;
            ++uiDigits;
        }
        KEL_FUZZ_CHECK(uiDigits > 0);
        KEL_FUZZ_CHECK(Output.substr(uiAt, 4) == "\r\n\r\n");
        uiAt += 4;
        KEL_FUZZ_CHECK(uiLength <= Output.size() - uiAt);
        const json Message = json::parse(Output.substr(uiAt, uiLength), nullptr, false);
        uiAt += uiLength;
        KEL_FUZZ_CHECK(Message.is_object());
        KEL_FUZZ_CHECK(Message.value("jsonrpc", "") == "2.0");
        if (Message.contains("method"))
        {
            KEL_FUZZ_CHECK(Message["method"] == "textDocument/publishDiagnostics");
            KEL_FUZZ_CHECK(Message["params"]["uri"].is_string());
            KEL_FUZZ_CHECK(Message["params"]["diagnostics"].is_array());
            continue;
        }
        KEL_FUZZ_CHECK(Message.contains("id"));
        const json& Id = Message["id"];
        KEL_FUZZ_CHECK(Id.is_null() || Id.is_number_integer() || Id.is_string());
        KEL_FUZZ_CHECK(Message.contains("result") != Message.contains("error"));
        if (Message.contains("error"))
        {
            KEL_FUZZ_CHECK(Message["error"]["code"].is_number_integer());
            KEL_FUZZ_CHECK(Message["error"]["message"].is_string());
        }
        ++iReplies;
        if (!Id.is_null())
            ++iRepliesWithId;
    }
    KEL_FUZZ_CHECK(iReplies == Session.m_iReplies);
    KEL_FUZZ_CHECK(iRepliesWithId >= Session.m_iRequests);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    const std::string_view Input(reinterpret_cast<const char*>(pData), uiSize);
    CheckParses(Input);
    const KelSession First = Serve(Input);
    KEL_FUZZ_CHECK(First.m_iStatus == 0 || First.m_iStatus == 1);
    CheckOutput(First);
    const KelSession Second = Serve(Input);
    KEL_FUZZ_CHECK(Second.m_sOutput == First.m_sOutput);
    KEL_FUZZ_CHECK(Second.m_iStatus == First.m_iStatus);
    return 0;
}
