#ifndef KELCOUTPUTNAMES_H
#define KELCOUTPUTNAMES_H

#include <string>

struct KelcOptions;

// The names of one script's outputs. By default they stand beside the
// script, named as KelCompiler names them: the last three characters of the
// name replaced, guard.kel giving guard.bin and guard.map. --out-dir puts
// those file names into another folder; -o names the image, and the map
// beside it takes the image's name with its last three characters replaced
// by "map".
struct KelcOutputNames
{
    std::string m_sImage;
    bool m_bHasMap = false;
    std::string m_sMap;

    // False when no names can be made; rsError then says why (a file name
    // shorter than three characters, a map that would take the image's name).
    static bool Make(const KelcOptions& Options, const std::string& sScript, KelcOutputNames& rNames,
                     std::string& rsError);

    // The last three characters of sName replaced by pExtension (three
    // characters); sName must have at least three.
    static std::string ReplaceLastThree(const std::string& sName, const char* pExtension);
};

#endif
