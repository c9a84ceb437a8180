#ifndef KELFUZZCHECK_H
#define KELFUZZCHECK_H

#include <cstdio>
#include <cstdlib>

// The fuzz targets' own verdicts. A property of the code under test that does
// not hold ends the run the way a sanitizer report does, so libFuzzer keeps
// the input that showed it.

[[noreturn]] inline void KelFuzzFail(const char* pWhat, const char* pFile, int iLine)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", pFile, iLine, pWhat);
    std::fflush(stderr);
    std::abort();
}

#define KEL_FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : KelFuzzFail(#condition, __FILE__, __LINE__))

#endif
