#ifndef KELHUGEPAGES_H
#define KELHUGEPAGES_H

#include <cstddef>

// Asks the system to back a large block with huge pages where it can. A
// long script's source, code and map are tens of megabytes, written once
// from start to end: in pages of 4 KB each one is a fault of its own, more
// than a tenth of the compile's time. Only a hint: without huge pages (or on
// a system that has no such hint) nothing changes.
class KelHugePages
{
public:
    // For a block that has not been written to yet.
    static void Advise(void* pBlock, size_t uiSize);
};

#endif
