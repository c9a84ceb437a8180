#ifndef KELMESSAGEREADER_H
#define KELMESSAGEREADER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Cuts the byte stream a language client sends into message bodies. Each
// message is a header block ("Content-Length: N", other header lines
// ignored, an empty line) followed by N bytes of body.
//
// A frame whose header block is broken (no Content-Length, a value that is
// not a decimal number or is too large, a line without a colon, a block that
// never ends) is skipped: the reader looks for the next "Content-Length"
// from the byte after the block's start and reads on from there. Empty lines
// between frames are passed over. The end of the input ends the reading; a
// frame cut off by it is dropped.
//
// A body may have at most m_ciMaxFrameSize bytes (64 MiB: a document at the
// server's limit, 16 MiB, with room for its escapes). A frame that announces
// more is not read into memory: Read hands out what of its body has arrived
// so far (for the request's id) and GetTooLargeLength() tells its announced
// length; then the reader looks for the next "Content-Length" from the
// body's start on, as after a broken header, keeping only a few bytes at a
// time. Memory follows what has arrived, never what a header announces, and
// the time to read a frame is in proportion to its size.
class KelMessageReader
{
public:
    // Reads at most uiSize bytes into pBuffer, waiting until at least one is
    // there; 0 at the end of the input.
    using KelByteSource = std::function<size_t(char* pBuffer, size_t uiSize)>;

    static constexpr size_t m_ciMaxHeaderSize = 64 * 1024;
    // Longer lengths are no lengths at all: the header block is broken.
    static constexpr size_t m_ciMaxBodySize = 512 * 1024 * 1024;
    static constexpr size_t m_ciMaxFrameSize = 64 * 1024 * 1024;

    explicit KelMessageReader(KelByteSource Source);

    // The body of the next frame; false at the end of the input. For a
    // frame too large, the part of its body that has arrived (up to 64 KiB).
    bool Read(std::string& rsBody);
    // The announced length of the frame the last Read handed out when it
    // was too large, else 0.
    size_t GetTooLargeLength() const { return m_uiTooLargeLength; }
    // Puts bytes back before the unread input: the part of a body that
    // belongs to the next frame because its Content-Length was too large.
    void Unread(std::string_view Bytes);
    // Drops everything read and not yet handed out (after running out of
    // memory for a frame); the next Read looks for a header.
    void Discard();

    // Whether a whole frame is buffered, so that the next Read needs no
    // input: its header block, ending in an empty line, and all of its
    // body. False when in doubt (a header that is broken, a frame too
    // large): a caller that waits for input only when this is false loses
    // nothing by it but time.
    bool HasBufferedFrame() const;

    // Frames skipped so far because of a broken header block.
    int GetSkippedFrames() const { return m_iSkippedFrames; }

    // Where the next header block would start within a body that ran into
    // it: the first place from uiFrom on that holds "Content-Length"
    // (in any case), or a beginning of it cut off by the body's end.
    // std::string_view::npos when there is none.
    static size_t FindHeaderStart(std::string_view Body, size_t uiFrom);

private:
    // Reads more input onto the buffer, up to uiWanted bytes (at least a
    // block); false at the end of the input.
    bool Fill(size_t uiWanted = 0);
    // Moves to the next "Content-Length" from uiFrom on; false at the end
    // of the input.
    bool Resynchronise(size_t uiFrom);
    void Compact();

    KelByteSource m_Source;
    std::string m_Buffer;
    size_t m_uiPosition = 0; // the first unread byte of m_Buffer
    bool m_bEnd = false;
    int m_iSkippedFrames = 0;
    size_t m_uiTooLargeLength = 0;
    bool m_bSkipBody = false; // the body of a frame too large is still ahead
};

#endif
