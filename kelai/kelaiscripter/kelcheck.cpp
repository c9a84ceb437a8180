/*
 * Prints a failed check to stderr and aborts, flushing stdout first because abort need not.
 */
#include "kelcheck.h"

#include <cstdio>
#include <cstdlib>

namespace KelCheck
{
void Fail(const char* pCondition, const char* pFile, int iLine)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: internal error: check failed: %s\n", pFile, iLine, pCondition);
    std::fflush(stderr);
    std::abort();
}
}
