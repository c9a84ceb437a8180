// Memory over a long session: 10,000 changes of a script, each compiled and
// published, with every feature asked for now and then, must leave the heap
// in use where it stood after the first 1,000. Measured as the bytes the
// allocator has handed out and not got back (under AddressSanitizer its
// own count, which leaves out the freed blocks it holds in quarantine).

#include "kellanguageserver.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define KEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEL_ASAN 1
#endif
#endif

#if defined(KEL_ASAN)
// The sanitizer runtime's count of the bytes in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

using nlohmann::json;

namespace
{
bool GetHeapInUse(size_t& ruiBytes)
{
#if defined(KEL_ASAN)
    ruiBytes = __sanitizer_get_current_allocated_bytes();
    return true;
#elif defined(__GLIBC__)
    ruiBytes = mallinfo2().uordblks;
    return true;
#else
    ruiBytes = 0;
    return false;
#endif
}

std::string Frame(const json& Message)
{
    const std::string sBody = Message.dump();
    return "Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}

json Request(int iId, const char* pMethod, const json& Params)
{
    return {{"jsonrpc", "2.0"}, {"id", iId}, {"method", pMethod}, {"params", Params}};
}

TEST(KelLanguageServerMemory, TenThousandChangesDoNotGrowTheHeap)
{
    size_t uiProbe = 0;
    if (!GetHeapInUse(uiProbe))
        GTEST_SKIP() << "no count of the heap in use on this platform";

    constexpr int ciChanges = 10000;
    constexpr int ciEarly = 1000;
    const std::string sUri = "file:///scripts/patrol.kel";
    // Two versions one character apart: the second has an error in a call.
    std::string Versions[2];
    for (int i = 0; i < 2; ++i)
    {
        std::string& sText = Versions[i];
        sText = "// Patrol between two waypoints\nint Step;\nfloat Pause;\ncharacter Guard;\n"
                "Guard = GetCharacterByName(\"Guard1\");\n";
        for (int k = 0; k < 5; ++k)
            sText += "Step = Step + " + std::to_string(k) + ";\nif (Step > 3) { Pause = Random(1.0, 2.0); Wait(Pause); }\n";
        sText += i == 0 ? "Wait(1.0);\n" : "Wait(\"1.0\");\n";
    }
    const json Position = {{"textDocument", {{"uri", sUri}}}, {"position", {{"line", 5}, {"character", 20}}}};
    const json Uri = {{"textDocument", {{"uri", sUri}}}};

    size_t uiEarly = 0;
    size_t uiLate = 0;
    int iNext = 0;
    std::string sPending;
    size_t uiPending = 0;
    size_t uiWritten = 0;
    // Frames are made as the server asks for input, when it has handled
    // everything before.
    const auto NextFrame = [&]() -> std::string {
        const int iStep = iNext++;
        if (iStep == 0)
            return Frame(Request(1, "initialize", {{"capabilities", json::object()}}));
        if (iStep == 1)
            return Frame({{"jsonrpc", "2.0"},
                          {"method", "textDocument/didOpen"},
                          {"params", {{"textDocument", {{"uri", sUri}, {"languageId", "kel"}, {"version", 0}, {"text", Versions[0]}}}}}});
        const int iChange = iStep - 1;
        if (iChange == ciEarly + 1)
            GetHeapInUse(uiEarly);
        if (iChange == ciChanges + 1)
        {
            GetHeapInUse(uiLate);
            return Frame(Request(2, "shutdown", nullptr)) + Frame({{"jsonrpc", "2.0"}, {"method", "exit"}});
        }
        std::string sFrames = Frame({{"jsonrpc", "2.0"},
                                     {"method", "textDocument/didChange"},
                                     {"params",
                                      {{"textDocument", {{"uri", sUri}, {"version", iChange}}},
                                       {"contentChanges", {{{"text", Versions[iChange % 2]}}}}}}});
        // Every feature, now and then.
        if (iChange % 100 == 50)
            for (const char* pMethod : {"textDocument/hover", "textDocument/completion", "textDocument/signatureHelp",
                                        "textDocument/definition", "textDocument/references",
                                        "textDocument/documentHighlight", "textDocument/prepareRename"})
                sFrames += Frame(Request(3, pMethod, Position));
        if (iChange % 100 == 50)
            for (const char* pMethod : {"textDocument/documentSymbol", "textDocument/semanticTokens/full"})
                sFrames += Frame(Request(4, pMethod, Uri));
        return sFrames;
    };
    KelLanguageServer Server(
        [&](char* pBuffer, size_t uiSize) -> size_t {
            if (uiPending == sPending.size())
            {
                if (iNext > ciChanges + 2)
                    return 0;
                sPending = NextFrame();
                uiPending = 0;
            }
            const size_t uiCount = std::min(uiSize, sPending.size() - uiPending);
            sPending.copy(pBuffer, uiCount, uiPending);
            uiPending += uiCount;
            return uiCount;
        },
        [&](std::string_view Bytes) {
            uiWritten += Bytes.size();
            return true;
        });
    EXPECT_EQ(Server.Run(), 0);
    EXPECT_EQ(Server.GetDispatcher().GetRequestCount(), 2 + 9 * (ciChanges / 100));
    EXPECT_GT(uiWritten, 0u);
    ASSERT_GT(uiEarly, 0u);
    ASSERT_GT(uiLate, 0u);
    // Both counts are taken with the same version open; a leak of 30 bytes
    // a change or more goes past the bound.
    EXPECT_LE(uiLate, uiEarly + 256 * 1024) << "after " << ciEarly << " changes: " << uiEarly << " bytes in use; after "
                                            << ciChanges << ": " << uiLate;
}
}
