/*
 * Bytes from the source callback collect in one buffer, and m_uiPosition separates what has been
 * handed out from what is still unread. Read parses header lines from there, calls Fill whenever a
 * line or a body is incomplete, and moves the position past each body it delivers. A faulty header
 * block sends it to Resynchronise, which drops bytes until a new header name stands at the front.
 * Fill may reallocate the buffer and Compact may shift it, so views are taken anew after either
 * and places kept across a Compact are offsets from m_uiPosition.
 */
#include "kelmessagereader.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace
{
// Must stay in lower case: FindHeaderStart compares its first letter with an already lowered byte.
constexpr std::string_view s_LengthHeader = "content-length";
// Besides being the smallest read, this is the most that is handed out of a frame too large, and
// the size from which Compact and Read treat data as worth moving or not copying.
constexpr size_t s_uiReadSize = 64 * 1024;

// ASCII letters only, whatever the locale; other bytes pass unchanged.
char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view First, std::string_view Second)
{
    if (First.size() != Second.size())
        return false;
    for (size_t i = 0; i < First.size(); ++i)
        if (ToLower(First[i]) != ToLower(Second[i]))
            return false;
    return true;
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && (Text.front() == ' ' || Text.front() == '\t'))
        Text.remove_prefix(1);
    while (!Text.empty() && (Text.back() == ' ' || Text.back() == '\t'))
        Text.remove_suffix(1);
    return Text;
}

// A Content-Length value: decimal digits only, at most the largest body.
std::optional<size_t> ParseLength(std::string_view Value)
{
    if (Value.empty())
        return std::nullopt;
    uint64_t uiLength = 0;
    for (char c : Value)
    {
        if (c < '0' || c > '9')
            return std::nullopt;
        uiLength = uiLength * 10 + static_cast<uint64_t>(c - '0');
        // Tested after each digit, so the sum is refused long before 64 bits could overflow:
        // 536870913 fails at its last digit, one above the limit. Leading zeros are harmless,
        // "007" is 7.
        if (uiLength > KelMessageReader::m_ciMaxBodySize)
            return std::nullopt;
    }
    return static_cast<size_t>(uiLength);
}
}

KelMessageReader::KelMessageReader(KelByteSource Source) : m_Source(std::move(Source))
{
}

size_t KelMessageReader::FindHeaderStart(std::string_view Body, size_t uiFrom)
{
    for (size_t i = uiFrom; i < Body.size(); ++i)
    {
        if (ToLower(Body[i]) != s_LengthHeader[0])
            continue;
        // Near the end only the bytes that remain are compared, so a body ending in "Conte" gives
        // the place of its "C", and even a single final "c" counts. Callers that need the whole
        // name must check that it fits.
        const size_t uiCompare = std::min(s_LengthHeader.size(), Body.size() - i);
        if (EqualsIgnoringCase(Body.substr(i, uiCompare), s_LengthHeader.substr(0, uiCompare)))
            return i;
    }
    return std::string_view::npos;
}

bool KelMessageReader::Fill(size_t uiWanted)
{
    if (m_bEnd)
        return false;
    const size_t uiOld = m_Buffer.size();
    // Room for what is wanted, up to a few blocks per read: a length
    // announced is not taken on trust, and a large body grows the buffer
    // (by doubling, inside std::string) only as its bytes arrive.
    const size_t uiSize = std::clamp(uiWanted, s_uiReadSize, 4 * s_uiReadSize);
    m_Buffer.resize(uiOld + uiSize);
    const size_t uiRead = m_Source(m_Buffer.data() + uiOld, uiSize);
    m_Buffer.resize(uiOld + std::min(uiRead, uiSize));
    // The end is remembered, and the source is not called again after it has returned 0.
    if (uiRead == 0)
        m_bEnd = true;
    return uiRead != 0;
}

void KelMessageReader::Compact()
{
    // Erasing moves the unread tail, so it waits until the part handed out is at least a block and
    // half the buffer; no more bytes are moved than dropped. With 100 KiB used of 150 KiB, 50 KiB
    // move; with 100 KiB of 300 KiB nothing does.
    if (m_uiPosition >= s_uiReadSize && m_uiPosition * 2 >= m_Buffer.size())
    {
        m_Buffer.erase(0, m_uiPosition);
        m_uiPosition = 0;
    }
    // Gives back the memory a large frame left behind once little is buffered.
    if (m_Buffer.capacity() > 4 * s_uiReadSize && m_Buffer.size() < s_uiReadSize)
        m_Buffer.shrink_to_fit();
}

bool KelMessageReader::Resynchronise(size_t uiFrom)
{
    for (;;)
    {
        const std::string_view Unread(m_Buffer);
        size_t uiFound = FindHeaderStart(Unread, uiFrom);
        // A name cut off by the end is not yet a match. From "xxConte" the "Conte" is kept, and
        // when the next read adds "nt-Length" the search from 0 finds it whole.
        if (uiFound != std::string_view::npos && uiFound + s_LengthHeader.size() <= Unread.size())
        {
            m_uiPosition = uiFound;
            return true;
        }
        // Nothing before a beginning cut off by the end of what was read
        // can start a frame any more.
        const size_t uiKeep = uiFound != std::string_view::npos ? uiFound : Unread.size();
        m_Buffer.erase(0, uiKeep);
        m_uiPosition = 0;
        uiFrom = 0;
        if (!Fill())
            return false;
    }
}

// Follows the header rules of Read on a view, changing nothing. A change to the rules in one must
// be made in the other, or this could promise a frame that Read has to wait for.
bool KelMessageReader::HasBufferedFrame() const
{
    // The position is inside a body then, whose text must not be parsed as header lines.
    if (m_bSkipBody)
        return false;
    const std::string_view Unread = std::string_view(m_Buffer).substr(std::min(m_uiPosition, m_Buffer.size()));
    size_t uiLineStart = 0;
    bool bAnyLine = false;
    std::optional<size_t> Length;
    for (;;)
    {
        const size_t uiLineFeed = Unread.find('\n', uiLineStart);
        if (uiLineFeed == std::string_view::npos)
            return false;
        std::string_view Line = Unread.substr(uiLineStart, uiLineFeed - uiLineStart);
        if (!Line.empty() && Line.back() == '\r')
            Line.remove_suffix(1);
        uiLineStart = uiLineFeed + 1;
        if (Line.empty())
        {
            if (!bAnyLine)
                continue; // an empty line between frames
            // uiLineStart is at most the size of the view, so the subtraction cannot wrap.
            return Length && *Length <= m_ciMaxFrameSize && Unread.size() - uiLineStart >= *Length;
        }
        bAnyLine = true;
        const size_t uiColon = Line.find(':');
        if (uiColon == std::string_view::npos)
            return false;
        if (!EqualsIgnoringCase(Trim(Line.substr(0, uiColon)), s_LengthHeader))
            continue;
        const std::optional<size_t> Value = ParseLength(Trim(Line.substr(uiColon + 1)));
        if (!Value || (Length && *Length != *Value))
            return false;
        Length = Value;
    }
}

void KelMessageReader::Discard()
{
    // Swapping with an empty string releases the memory, which clear() would keep.
    std::string().swap(m_Buffer);
    m_uiPosition = 0;
}

void KelMessageReader::Unread(std::string_view Bytes)
{
    // Inserted at the position, not at 0, where bytes already handed out may still lie. Of two
    // calls in a row, the later one's bytes are read first.
    m_Buffer.insert(m_uiPosition, Bytes);
}

bool KelMessageReader::Read(std::string& rsBody)
{
    m_uiTooLargeLength = 0;
    if (m_bSkipBody)
    {
        m_bSkipBody = false;
        if (!Resynchronise(m_uiPosition))
            return false;
    }
    for (;;)
    {
        Compact();
        size_t uiBlockStart = m_uiPosition;
        size_t uiLineStart = uiBlockStart;
        bool bBroken = false;
        bool bAnyLine = false;
        std::optional<size_t> Length;
        // The header lines up to the empty line that ends them.
        for (;;)
        {
            const size_t uiLineFeed = m_Buffer.find('\n', uiLineStart);
            if (uiLineFeed == std::string::npos)
            {
                // Bounds both the buffer and the repeated search for a line feed that never comes.
                if (m_Buffer.size() - uiBlockStart > m_ciMaxHeaderSize)
                {
                    bBroken = true;
                    break;
                }
                // Compact may move the unread bytes to the front: with the position and block at
                // 70000 and the line at 70020, the offsets 0 and 20 still hold afterwards.
                const size_t uiBlockOffset = uiBlockStart - m_uiPosition;
                const size_t uiLineOffset = uiLineStart - m_uiPosition;
                Compact();
                uiBlockStart = m_uiPosition + uiBlockOffset;
                uiLineStart = m_uiPosition + uiLineOffset;
                if (!Fill())
                    return false;
                continue;
            }
            std::string_view Line(m_Buffer.data() + uiLineStart, uiLineFeed - uiLineStart);
            if (!Line.empty() && Line.back() == '\r')
                Line.remove_suffix(1);
            uiLineStart = uiLineFeed + 1;
            if (Line.empty())
            {
                if (bAnyLine)
                    break;
                // An empty line between frames.
                uiBlockStart = m_uiPosition = uiLineStart;
                continue;
            }
            bAnyLine = true;
            const size_t uiColon = Line.find(':');
            if (uiColon == std::string_view::npos)
            {
                bBroken = true;
                break;
            }
            if (!EqualsIgnoringCase(Trim(Line.substr(0, uiColon)), s_LengthHeader))
                continue;
            const std::optional<size_t> Value = ParseLength(Trim(Line.substr(uiColon + 1)));
            // The same length given twice is accepted, two different ones are not.
            if (!Value || (Length && *Length != *Value))
            {
                bBroken = true;
                break;
            }
            Length = Value;
        }

        if (bBroken || !Length)
        {
            ++m_iSkippedFrames;
            // One byte further on, so that the same faulty header is not found again. After
            // lengths 5 and 7 in one block, the search finds the second line and reads a frame of
            // 7 bytes.
            if (!Resynchronise(uiBlockStart + 1))
                return false;
            continue;
        }

        const size_t uiBodyOffset = uiLineStart - m_uiPosition;
        if (*Length > m_ciMaxFrameSize)
        {
            // The start of its body, for its id: up to a block, or up to
            // where a next frame's header stands whole (a client whose
            // length lies goes on with its next frame); then on to the next
            // header from the body's start.
            const size_t uiBodyStart = m_uiPosition + uiBodyOffset;
            size_t uiSearched = uiBodyStart;
            for (;;)
            {
                // Taken anew on each pass because Fill may have moved the buffer. The search
                // resumes at a cut-off name or at the end, so earlier bytes are not searched
                // twice.
                const std::string_view Arrived(m_Buffer);
                if (Arrived.size() - uiBodyStart >= s_uiReadSize)
                    break;
                const size_t uiNext = FindHeaderStart(Arrived, uiSearched);
                if (uiNext != std::string_view::npos && uiNext + s_LengthHeader.size() <= Arrived.size())
                    break;
                uiSearched = uiNext != std::string_view::npos ? uiNext : Arrived.size();
                if (!Fill(s_uiReadSize - (Arrived.size() - uiBodyStart)))
                    break;
            }
            rsBody.assign(m_Buffer, uiBodyStart, std::min(m_Buffer.size() - uiBodyStart, s_uiReadSize));
            m_uiTooLargeLength = *Length;
            // The next Read looks for the next frame: the answer to this one
            // need not wait for it.
            m_uiPosition = uiBodyStart;
            m_bSkipBody = true;
            return true;
        }
        // One Fill brings at most 256 KiB, often less, hence the loop.
        while (m_Buffer.size() - m_uiPosition < uiBodyOffset + *Length)
            if (!Fill(uiBodyOffset + *Length - (m_Buffer.size() - m_uiPosition)))
                return false;
        const size_t uiBodyStart = m_uiPosition + uiBodyOffset;
        m_uiPosition = uiBodyStart + *Length;
        // Small bodies are copied out, as are large ones with more than a block behind them.
        // Otherwise copying the rest is cheaper: for 10 MiB followed by 3 KiB, only the 3 KiB are
        // copied.
        if (*Length < s_uiReadSize || m_Buffer.size() - m_uiPosition > s_uiReadSize)
        {
            rsBody.assign(m_Buffer, uiBodyStart, *Length);
            return true;
        }
        // A large body leaves with the buffer itself, not as a copy.
        std::string sRest = m_Buffer.substr(m_uiPosition);
        // The rest had to be saved first, since the buffer now belongs to the caller, who gets it
        // without the header in front and the rest behind.
        rsBody.swap(m_Buffer);
        rsBody.erase(0, uiBodyStart);
        rsBody.resize(*Length);
        m_Buffer = std::move(sRest);
        m_uiPosition = 0;
        return true;
    }
}
