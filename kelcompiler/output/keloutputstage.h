#ifndef KELOUTPUTSTAGE_H
#define KELOUTPUTSTAGE_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>

// Streams whose writes the program handles itself (glibc's fopencookie);
// elsewhere an output is written to its temporary file directly.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
#define KEL_HAS_OUTPUT_STAGE 1
#include <sys/types.h>
#endif

// The stream of an output. For one that replaces a regular file its bytes
// are held in memory as long as they may still be the older file's very
// bytes (no more of them than the older file has, up to a cap), so that an
// output that holds what the older file holds never makes its temporary
// file at all: the file is made (by the owner's MakeFile) only when the
// first byte beyond that comes, or on Spill(), which writes what is held
// into it; every later byte goes there directly. For any other output the
// bytes go to the temporary file from the first on, through a stream that
// (unlike one opened on the descriptor) asks the system nothing.
//
// A write into the temporary file that fails makes the stream's writes
// fail, as they would on a stream of the file itself.
class KelOutputStage
{
public:
    // The bytes an output holds in memory at most. Memory the process has
    // not touched yet costs about as much to fill (a page fault for every
    // page) as the file system's pages do, so holding pays only for the
    // reading back it saves; beyond a few megabytes it would add to the
    // largest compiles' peak memory (an image and a map of 11 and 20 MB,
    // both held, would raise it by half) for no measurable time.
    static constexpr size_t m_ciMaxHeldSize = 8u << 20;

    // Bytes straight to the temporary file iDescriptor, which it takes over.
    KelOutputStage(int iDescriptor, long long llOlderSize);
    // Bytes held while they may be those of the older file of llOlderSize
    // bytes; MakeFile makes the temporary file when they may not (its
    // descriptor, which the stage takes over, or -1).
    KelOutputStage(long long llOlderSize, std::function<int()> MakeFile);
    ~KelOutputStage();
    KelOutputStage(const KelOutputStage&) = delete;
    KelOutputStage& operator=(const KelOutputStage&) = delete;

    // Makes the stream. False, with errno set, when it cannot be made.
    bool Open();

    // Valid from a successful Open() on; closed with the stage.
    FILE* GetStream() const { return m_pStream; }

    // Whether every byte written so far is still held, none in the file.
    bool IsHeld() const { return !m_bSpilled; }
    size_t GetHeldSize() const { return m_pBorrowed ? m_uiBorrowed : m_uiHeld; }

    // Takes uiSize bytes that stay where they are, unchanged, until the
    // stage is spilled or closed, as the whole held output: a large output
    // (a map) is compared with the older file from the caller's own buffer,
    // and written from there if it differs, never copied. False (nothing
    // taken) unless they are the first bytes, exactly as many as the older
    // file has; the caller then writes them as any others.
    bool Borrow(const void* pData, size_t uiSize);

    // Whether the file pPath holds exactly the held bytes, no more, no less.
    // The stream must have been flushed, and every byte still be held.
    bool HoldsSameBytesAs(const char* pPath) const;

    // Writes the held bytes into the temporary file; from here on every byte
    // goes there. False when that write failed.
    bool Spill();

#if !defined(_WIN32)
    // Writes all uiSize bytes, going on after a short write or a signal.
    // False, with errno set, when the file takes no more.
    static bool WriteAll(int iDescriptor, const char* pData, size_t uiSize);
#endif

private:
    bool Store(const char* pData, size_t uiSize);

#if defined(KEL_HAS_OUTPUT_STAGE)
    static ssize_t WriteToStage(void* pCookie, const char* pData, size_t uiSize);
    static int CloseStage(void* pCookie);
#endif

    bool HaveFile();

    FILE* m_pStream = nullptr;
    int m_iDescriptor = -1;
    std::function<int()> m_MakeFile;
    std::unique_ptr<char[]> m_pHeld; // of m_uiCapacity bytes
    const char* m_pBorrowed = nullptr; // held in place of m_pHeld's bytes
    size_t m_uiBorrowed = 0;
    long long m_llOlderSize = -1;
    size_t m_uiCapacity = 0;
    size_t m_uiHeld = 0;
    bool m_bSpilled = false;
    bool m_bFailed = false;  // a write into the temporary file failed
    bool m_bClosing = false; // the stage is given up: nothing needs writing
};

#endif
