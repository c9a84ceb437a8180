#ifndef KELCSCRIPTOUTPUTS_H
#define KELCSCRIPTOUTPUTS_H

#include "kelcoutputnames.h"
#include "keloutputfolderlock.h"

#include <cstdint>
#include <string>
#include <vector>

class KelProgram;

// Writes and removes the image and the map of one script. Both hold the
// locks of the outputs' folders while they replace or remove (see
// KelOutputFolderLock), so that runs of several processes that write one
// pair never leave the image of one beside the map of another, and sweep
// those folders of the temporary files of dead runs, each folder once per
// rSwept.
class KelcScriptOutputs
{
public:
    using KelSweptFolders = std::vector<KelOutputFolderLock::KelFolderId>;

    // Writes the image (without its first iNumberOfFunctions atoms, the
    // built-in functions) and the map together: both are replaced, or
    // neither is; the image is moved into place after the map. False when
    // they could not be; rsError then names the file.
    static bool Write(const KelcOutputNames& Names, const KelProgram& Program, int iNumberOfFunctions,
                      const std::vector<uint8_t>& Map, KelSweptFolders& rSwept, std::string& rsError);

    // Removes the image and the map a failed script leaves from an earlier
    // run, so that no build packs an image that no longer matches its
    // script: the image first, then the map. What is removed is the name
    // itself: a regular file, or a symbolic link that leads to one (the
    // link goes, the file it leads to stays); nothing else of that name (a
    // device, a folder, a link to anything else, a link into /proc such as
    // /dev/stdout) is touched. False when one
    // could not be removed.
    static bool RemoveOlder(const KelcOutputNames& Names, KelSweptFolders& rSwept, std::string& rsError);
};

#endif
