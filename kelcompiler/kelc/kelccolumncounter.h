#ifndef KELCCOLUMNCOUNTER_H
#define KELCCOLUMNCOUNTER_H

#include "kelcoptions.h"

#include <cstdint>
#include <string_view>

class KelLineIndex;

// Counts the column of a byte of a script in the unit asked for, from 0:
// characters (a byte that starts no valid UTF-8 sequence counts as one),
// bytes, or screen columns as a terminal shows the line, the way GCC's
// -fdiagnostics-column-unit=display counts them (a tab moves on to the
// next multiple of 8; East Asian wide and full-width characters take two
// columns, combining marks and zero-width characters none, every other
// character and every stray byte one).
class KelcColumnCounter
{
public:
    static int GetColumn(const KelLineIndex& Lines, uint32_t uiOffset, KelcColumnUnit eUnit);

    // The screen columns of Text, the start of a line.
    static int GetDisplayWidth(std::string_view Text);

    // The columns one code point takes on the screen (not for a tab).
    static int GetCodePointWidth(uint32_t uiCodePoint);
};

#endif
