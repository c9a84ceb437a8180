#ifndef KELCCOMMANDLINE_H
#define KELCCOMMANDLINE_H

#include "kelcoptions.h"

#include <string>
#include <vector>

// Reads kelc's command line the way getopt_long does: options and scripts
// in any order; "--" ends the options; "-" alone is a script; short options
// cluster ("-hofile"), and their value is the rest of the word or the next
// word; a long option takes its value as "--name=value" or as the next
// word, and may be shortened to any unambiguous beginning ("--out-d").
// When an option is given twice, the last one counts.
class KelcCommandLine
{
public:
    // The command line without the program name. False for a usage error;
    // rsError then holds the message (one line, no "kelc: " in front). Help
    // and version requests are not checked further.
    static bool Parse(const std::vector<std::string>& Arguments, KelcOptions& rOptions, std::string& rsError);

    // What --help prints.
    static const char* GetHelpText();
};

#endif
