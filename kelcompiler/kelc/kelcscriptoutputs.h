#ifndef KELCSCRIPTOUTPUTS_H
#define KELCSCRIPTOUTPUTS_H

#include "kelcoutputnames.h"

#include <cstdint>
#include <string>
#include <vector>

class KelProgram;

// Writes and removes the image and the map of one script.
class KelcScriptOutputs
{
public:
    // Writes the image (without its first iNumberOfFunctions atoms, the
    // built-in functions) and the map together: both are replaced, or
    // neither is. False when they could not be; rsError then names the file.
    static bool Write(const KelcOutputNames& Names, const KelProgram& Program, int iNumberOfFunctions,
                      const std::vector<uint8_t>& Map, std::string& rsError);

    // Removes the image and the map a failed script leaves from an earlier
    // run, so that no build packs an image that no longer matches its
    // script. Only regular files are removed (an output name that leads
    // through a link removes the file the link leads to; a device or a
    // folder of that name stays). False when one could not be removed.
    static bool RemoveOlder(const KelcOutputNames& Names, std::string& rsError);
};

#endif
