// The framing of the client's byte stream: every way a frame can be written
// or broken, fed in one piece and byte by byte.

#include "kelmessagereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Reads every body from Input, handing the source at most uiChunk bytes at
// a time.
std::vector<std::string> ReadAll(const std::string& sInput, size_t uiChunk, int* piSkipped = nullptr)
{
    // Where the source stands in sInput. The lambda holds it by reference, so the place is kept
    // from one call of the reader to the next.
    size_t uiAt = 0;
    KelMessageReader Reader([&](char* pBuffer, size_t uiSize) {
        // The least of three bounds: the room in the reader's buffer, the piece the test wants and
        // what is left. With 10 bytes left, pieces of 3 and room enough, the calls give 3, 3, 3, 1
        // and then 0, which stands for the end of the input.
        const size_t uiCount = std::min({uiSize, uiChunk, sInput.size() - uiAt});
        sInput.copy(pBuffer, uiCount, uiAt);
        uiAt += uiCount;
        return uiCount;
    });
    std::vector<std::string> Bodies;
    std::string sBody;
    while (Reader.Read(sBody))
        Bodies.push_back(sBody);
    // Asked after the last Read, so that frames skipped on the way to the end of the input are
    // counted too.
    if (piSkipped)
        *piSkipped = Reader.GetSkippedFrames();
    return Bodies;
}

// A byte stream, the bodies the reader must cut from it, in order, and the number of broken frames
// it must count. What the end of the input cuts off gives no body and is not counted as skipped.
struct KelFramingCase
{
    const char* m_pName;
    std::string m_sInput;
    std::vector<std::string> m_Bodies;
    int m_iSkipped;
};

TEST(KelMessageReader, CutsFramesAndSkipsBrokenOnes)
{
    const std::string sTwo = "Content-Length: 2\r\n\r\n{}";
    const KelFramingCase Cases[] = {
        {"one frame", "Content-Length: 7\r\n\r\n{\"a\":1}", {"{\"a\":1}"}, 0},
        {"two frames back to back", sTwo + "Content-Length: 3\r\n\r\n[1]", {"{}", "[1]"}, 0},
        {"an empty body", "Content-Length: 0\r\n\r\n" + sTwo, {"", "{}"}, 0},
        {"the header in any case, blanks around the value", "content-LENGTH:   2 \r\n\r\n{}", {"{}"}, 0},
        {"another header before and after",
         "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 2\r\nX-Other: 1\r\n\r\n{}",
         {"{}"},
         0},
        {"line feeds without carriage returns", "Content-Length: 2\n\n{}", {"{}"}, 0},
        {"empty lines between frames", "\r\n\r\n" + sTwo + "\r\n" + sTwo, {"{}", "{}"}, 0},
        {"a body with line ends and a header's text in it", "Content-Length: 24\r\n\r\n\"Content-Length: 9\r\n\r\nx\"",
         {"\"Content-Length: 9\r\n\r\nx\""},
         0},
        {"the same length twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", {"{}"}, 0},
        {"no Content-Length: skipped up to the next frame", "Content-Type: x\r\n\r\n{\"id\":1}" + sTwo, {"{}"}, 1},
        {"a length that is no number", "Content-Length: abc\r\n\r\n{}" + sTwo, {"{}"}, 1},
        {"a negative length", "Content-Length: -2\r\n\r\n{}" + sTwo, {"{}"}, 1},
        {"an empty length", "Content-Length:\r\n\r\n{}" + sTwo, {"{}"}, 1},
        {"a length beyond any body", "Content-Length: 99999999999999999999\r\n\r\n{}" + sTwo, {"{}"}, 1},
        {"a header line without a colon", "Content-Length 2\r\n\r\n{}" + sTwo, {"{}"}, 1},
        // The block is broken, but a frame starts inside it.
        {"junk before a header", "junk\r\n" + sTwo, {"{}"}, 1},
        {"a frame cut off by the end of the input", sTwo + "Content-Length: 10\r\n\r\n{}", {"{}"}, 0},
        {"a header cut off by the end of the input", sTwo + "Content-Len", {"{}"}, 0},
        {"nothing at all", "", {}, 0},
        {"only junk", "abc", {}, 0},
    };
    // Pieces of 1 and 3 bytes tear headers, line ends and bodies apart. 1 << 20 is more than the
    // length of any input here, so with it the reader's own buffer size is the bound.
    for (const KelFramingCase& Case : Cases)
        for (size_t uiChunk : {size_t(1), size_t(3), size_t(1) << 20})
        {
            SCOPED_TRACE(std::string(Case.m_pName) + ", read " + std::to_string(uiChunk) + " bytes at a time");
            // No count is negative, so a value that ReadAll failed to set cannot pass for a right
            // one.
            int iSkipped = -1;
            EXPECT_EQ(ReadAll(Case.m_sInput, uiChunk, &iSkipped), Case.m_Bodies);
            EXPECT_EQ(iSkipped, Case.m_iSkipped);
        }
}

TEST(KelMessageReader, HeaderBlockBeyondItsLimitIsSkipped)
{
    // Within the limit the long header line would be passed over and its
    // frame read.
    const std::string sInput = "Content-Length: 2\r\nX-Long: " +
                               std::string(2 * KelMessageReader::m_ciMaxHeaderSize, 'x') +
                               "\r\n\r\n{}Content-Length: 2\r\n\r\n[]";
    int iSkipped = -1;
    // The first frame is lost together with its body {}. The reader must find its place again at
    // the Content-Length that follows without a line end, and give [].
    EXPECT_EQ(ReadAll(sInput, 4096, &iSkipped), std::vector<std::string>{"[]"});
    EXPECT_EQ(iSkipped, 1);
}

TEST(KelMessageReader, LargeBodyArrivesWhole)
{
    const std::string sBody(300000, 'a');
    // The header takes 26 bytes, so 300026 bytes in pieces of at most 1000 need at least 301 calls
    // of the source for one body.
    const std::string sInput = "Content-Length: 300000\r\n\r\n" + sBody;
    EXPECT_EQ(ReadAll(sInput, 1000), std::vector<std::string>{sBody});
}

// A frame longer than any message is not read into memory: the reader hands
// out the start of its body, says how long it claimed to be, and goes on
// with the next frame it finds.
TEST(KelMessageReader, FrameTooLargeGivesItsStartAndReadsOn)
{
    const std::string sTwo = "Content-Length: 2\r\n\r\n{}";
    const std::string sClaim = std::to_string(KelMessageReader::m_ciMaxFrameSize + 1);
    struct
    {
        const char* m_pWhat;
        std::string m_sInput;
        std::string m_sStart; // what Read hands out of the frame too large, at least
    } const aCases[] = {
        // As much as came before the next header stood whole.
        {"a length that lies, then a frame", "Content-Length: " + sClaim + "\r\n\r\n{\"id\":1," + sTwo,
         "{\"id\":1,Content-Length"},
        {"a long body, then a frame", "Content-Length: " + sClaim + "\r\n\r\n" + std::string(200000, 'x') + sTwo,
         std::string(64 * 1024, 'x')},
        {"the end of the input", "Content-Length: " + sClaim + "\r\n\r\nabc", "abc"},
    };
    for (const auto& Case : aCases)
        for (size_t uiChunk : {size_t(1), size_t(7), size_t(1) << 20})
        {
            SCOPED_TRACE(std::string(Case.m_pWhat) + ", read " + std::to_string(uiChunk) + " bytes at a time");
            size_t uiAt = 0;
            KelMessageReader Reader([&](char* pBuffer, size_t uiSize) {
                const size_t uiCount = std::min({uiSize, uiChunk, Case.m_sInput.size() - uiAt});
                Case.m_sInput.copy(pBuffer, uiCount, uiAt);
                uiAt += uiCount;
                return uiCount;
            });
            std::string sBody;
            ASSERT_TRUE(Reader.Read(sBody));
            EXPECT_EQ(Reader.GetTooLargeLength(), KelMessageReader::m_ciMaxFrameSize + 1);
            // What has arrived of the body, no more than 64 KiB.
            const std::string sBodyArrived = Case.m_sInput.substr(Case.m_sInput.find("\r\n\r\n") + 4);
            EXPECT_TRUE(sBody.starts_with(Case.m_sStart)) << sBody;
            EXPECT_TRUE(sBodyArrived.starts_with(sBody));
            EXPECT_LE(sBody.size(), 64u * 1024);
            const bool bNext = Reader.Read(sBody);
            EXPECT_EQ(Reader.GetTooLargeLength(), 0u);
            if (Case.m_sInput.ends_with(sTwo))
            {
                ASSERT_TRUE(bNext);
                EXPECT_EQ(sBody, "{}");
            }
            else
                EXPECT_FALSE(bNext);
        }
}

TEST(KelMessageReader, UnreadBytesComeFirst)
{
    // A body that took in the start of the next frame gives it back.
    const std::string sInput = "Content-Length: 22\r\n\r\n{}Content-Length: 2\r\n\r\n[]";
    size_t uiAt = 0;
    KelMessageReader Reader([&](char* pBuffer, size_t uiSize) {
        const size_t uiCount = std::min(uiSize, sInput.size() - uiAt);
        sInput.copy(pBuffer, uiCount, uiAt);
        uiAt += uiCount;
        return uiCount;
    });
    std::string sBody;
    ASSERT_TRUE(Reader.Read(sBody));
    // The 22 bytes are 2 for {}, 17 for "Content-Length: 2" and 3 of the 4 line end bytes. The
    // last line feed and [] have not been part of a body yet.
    EXPECT_EQ(sBody, "{}Content-Length: 2\r\n\r");
    // The 20 bytes after {} go back. They must come before the line feed that follows them in the
    // stream, or the second header would not be whole.
    Reader.Unread(std::string_view(sBody).substr(2));
    ASSERT_TRUE(Reader.Read(sBody));
    EXPECT_EQ(sBody, "[]");
    EXPECT_FALSE(Reader.Read(sBody));
}

TEST(KelMessageReader, FindsTheStartOfAHeaderInABody)
{
    struct KelCase
    {
        std::string_view m_Body;
        size_t m_uiFrom;
        size_t m_uiFound;
    };
    // Case does not matter, and the beginning of the name counts when the body ends within it,
    // down to a single C. Content-Type shares its first letters but goes on differently, so it is
    // no match. A search from 1 passes over the name at 0 and finds the next at 15.
    const KelCase Cases[] = {
        {"{}Content-Length: 2", 0, 2},
        {"{}content-length", 0, 2},
        {"{}Content-Le", 0, 2},   // cut off by the end of the body
        {"{}C", 0, 2},
        {"{}Content-Type", 0, std::string_view::npos},
        {"{\"c\":1}", 0, std::string_view::npos},
        {"Content-Length Content-Length", 1, 15},
        {"", 0, std::string_view::npos},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(std::string(Case.m_Body));
        EXPECT_EQ(KelMessageReader::FindHeaderStart(Case.m_Body, Case.m_uiFrom), Case.m_uiFound);
    }
}
}

namespace
{
// Whether the next Read can do without more input: after the input so far
// has been read in (one read of it all), and after the first frame has been
// handed out.
TEST(KelMessageReader, TellsWhetherAWholeFrameIsBuffered)
{
    const std::string sTwo = "Content-Length: 2\r\n\r\n{}";
    struct KelCase
    {
        const char* m_pName;
        std::string m_sAfterFirst; // what follows a first whole frame
        bool m_bBuffered;
    };
    const KelCase Cases[] = {
        {"nothing", "", false},
        {"a whole frame", sTwo, true},
        {"empty lines, then a whole frame", "\r\n\r\n" + sTwo, true},
        {"line feeds only", "Content-Length: 2\n\n{}", true},
        {"another header too", "Content-Type: x\r\nContent-Length: 2\r\n\r\n{}", true},
        {"a body cut off", "Content-Length: 3\r\n\r\n{}", false},
        {"a header cut off", "Content-Length: 2\r\n", false},
        {"an empty line only", "\r\n", false},
        // In doubt the answer is no: the server then compiles before it reads.
        {"a header without a length", "Content-Type: x\r\n\r\n{}", false},
        {"a length that is no number", "Content-Length: x\r\n\r\n{}", false},
        {"a frame too large", "Content-Length: 536870912\r\n\r\n{}", false},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        const std::string sInput = sTwo + Case.m_sAfterFirst;
        bool bRead = false;
        KelMessageReader Reader([&](char* pBuffer, size_t uiSize) -> size_t {
            if (bRead)
                return 0;
            bRead = true;
            const size_t uiCount = std::min(uiSize, sInput.size());
            sInput.copy(pBuffer, uiCount);
            return uiCount;
        });
        EXPECT_FALSE(Reader.HasBufferedFrame()) << "nothing has been read yet";
        std::string sBody;
        ASSERT_TRUE(Reader.Read(sBody));
        EXPECT_EQ(sBody, "{}");
        EXPECT_EQ(Reader.HasBufferedFrame(), Case.m_bBuffered);
    }
}
}
