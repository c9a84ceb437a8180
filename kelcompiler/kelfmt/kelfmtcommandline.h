#ifndef KELFMTCOMMANDLINE_H
#define KELFMTCOMMANDLINE_H

#include "kelfmtoptions.h"

#include <string>
#include <vector>

// Reads kelfmt's command line the way getopt_long does: options and scripts
// in any order; "--" ends the options; "-" alone is standard input; short
// options cluster ("-i"); a long option takes its value as "--name=value" or
// as the next word and may be shortened to any unambiguous beginning.
class KelfmtCommandLine
{
public:
    // The command line without the program name. False for a usage error;
    // rsError then holds the message (one line, no "kelfmt: " in front).
    static bool Parse(const std::vector<std::string>& Arguments, KelfmtOptions& rOptions, std::string& rsError);

    // What --help prints.
    static const char* GetHelpText();
};

#endif
