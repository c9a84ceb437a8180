#ifndef KELBATCHER_H
#define KELBATCHER_H

#include <iostream>

// Packs every file named in a batch list, one name per line, into one
// archive: the number of entries (4 bytes, little-endian), then for each
// entry in list order its size (4 bytes) and its bytes, unchanged.
//
// The list is text: a line ends at a line feed, and a carriage return just
// before the line feed belongs to the line end, so lists written with CR LF
// and with LF pack alike. A name is the whole rest of the line, spaces
// included; empty lines are skipped; a last line without a line end is a
// name like any other. A UTF-8 byte order mark at the very start of the list
// is skipped.
//
// The archive is written completely or not at all (see KelBatchOutputFile):
// it is built in a temporary file beside it and moved into place only when
// every entry has been packed. On any failure, running out of memory
// included, nothing is left of it and an older archive of the same name
// stays as it was. An archive that would be the list file itself is refused.
//
// A list holds at most m_ciMaxListSize bytes (16 MiB: more than 32,000
// names of 509 characters). A longer one is refused with nothing written:
// a file at once, a device or an endless pipe given as the list once that
// many bytes have been read.
class KelBatcher
{
public:
    // Bytes moved per read and write while a file is copied into the archive.
    static constexpr unsigned m_ciCopyBlockSize = 1u << 20;
    // The largest list, and its size as the message names it.
    static constexpr size_t m_ciMaxListSize = 16u << 20;
    static constexpr const char* m_pMaxListSizeText = "16 MiB";

    // Builds the archive pArchiveFilename from the list pListFilename. Every
    // message goes to Messages. True when the archive was written.
    bool BuildArchive(const char* pListFilename, const char* pArchiveFilename, std::ostream& Messages = std::cout);
};

#endif
