#ifndef KELFMTOPTIONS_H
#define KELFMTOPTIONS_H

#include <string>
#include <vector>

// What one kelfmt command line asks for.
struct KelfmtOptions
{
    // The scripts, in the order given; "-" is standard input. None: standard
    // input.
    std::vector<std::string> m_Scripts;
    // -i: rewrite each script that changes.
    bool m_bInPlace = false;
    // --check: name the scripts that would change, write nothing.
    bool m_bCheck = false;
    // --indent=N: blanks per level.
    int m_iIndentWidth = 4;

    bool m_bHelp = false;
    bool m_bVersion = false;
};

#endif
