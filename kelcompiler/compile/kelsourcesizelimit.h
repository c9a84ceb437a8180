#ifndef KELSOURCESIZELIMIT_H
#define KELSOURCESIZELIMIT_H

#include <cstddef>

// The largest script the programs read: 64 MiB. A script that compiles
// names at most 65,535 atoms, and its jumps reach no further than 64 KiB of
// code; what makes a script longer is comments and straight-line code over
// the same atoms (a million statements take 16 MiB). Beyond this a file is
// no script anybody wrote, but /dev/zero, an endless pipe or a file given
// by mistake: it is refused once this many bytes have been read, before it
// can take the machine's memory. The compile itself takes any length.
struct KelSourceSizeLimit
{
    static constexpr size_t m_ciMaxBytes = 64u << 20;
    // The limit as the messages name it.
    static constexpr const char* m_pText = "64 MiB";
};

#endif
