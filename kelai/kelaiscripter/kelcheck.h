#ifndef KELCHECK_H
#define KELCHECK_H

// KEL_CHECK guards the program's own invariants. Unlike assert() it stays
// active in release builds: a broken invariant prints the condition with its
// place in the source and ends the run. Nothing that comes from a script, a
// list file or an image file may ever reach a KEL_CHECK; such input gets a
// diagnostic instead.

namespace KelCheck
{
[[noreturn]] void Fail(const char* pCondition, const char* pFile, int iLine);
}

#define KEL_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::KelCheck::Fail(#condition, __FILE__, __LINE__))

#endif
