// Fuzz target: KelDisassembler on an image, optionally with a map file and a
// function table. The input holds the files one after the other: the image,
// then, after the marker "|map|", the map, then, after the marker "|fun|",
// the function table; each marker is optional (the first "|fun|" ends the
// map, or the image when there is no map).
//
// Besides any sanitizer report or internal check, a run fails when the
// disassembler breaks its promises: a listing is plain ASCII, made of lines
// that end in "\n" and have no trailing blanks, and every fault it notes has
// a message; a refusal has a message naming the file it is about; an image
// the runtime's loader (KelProgram::LoadFixupable) refuses is refused.

#include "keldisassembler.h"
#include "kelfuzzcheck.h"
#include "kelprogram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace
{
constexpr std::string_view g_MapMarker = "|map|";
constexpr std::string_view g_FunctionTableMarker = "|fun|";

std::vector<uint8_t> Bytes(std::string_view Text)
{
    return std::vector<uint8_t>(Text.begin(), Text.end());
}

// Cuts rInput at the first Marker: what follows it goes to rTail. False when
// the input holds no marker.
bool SplitOff(std::string_view& rInput, std::string_view Marker, std::string_view& rTail)
{
    const size_t uiMarker = rInput.find(Marker);
    if (uiMarker == std::string_view::npos)
        return false;
    rTail = rInput.substr(uiMarker + Marker.size());
    rInput = rInput.substr(0, uiMarker);
    return true;
}

void CheckListing(const std::string& sListing)
{
    KEL_FUZZ_CHECK(!sListing.empty() && sListing.back() == '\n');
    for (size_t i = 0; i < sListing.size(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(sListing[i]);
        KEL_FUZZ_CHECK((c == '\n' || (c >= 32 && c < 127)) && "a listing is plain ASCII");
        if (c == '\n')
            KEL_FUZZ_CHECK((i == 0 || sListing[i - 1] != ' ') && "no listing line has trailing blanks");
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uiSize)
{
    std::string_view Input(reinterpret_cast<const char*>(pData), uiSize);
    std::string_view FunctionTable;
    const bool bFunctionTable = SplitOff(Input, g_FunctionTableMarker, FunctionTable);
    std::string_view Map;
    const bool bMap = SplitOff(Input, g_MapMarker, Map);

    KelDisassembler Disassembler;
    Disassembler.SetImage("fuzz.bin", Bytes(Input));
    if (bMap)
        Disassembler.SetMap("fuzz.map", Bytes(Map));
    if (bFunctionTable)
        Disassembler.SetFunctionTable("FunctionTable.bin", Bytes(FunctionTable));

    if (Disassembler.Disassemble())
    {
        CheckListing(Disassembler.GetListing());
        for (const std::string& sFault : Disassembler.GetFaults())
            KEL_FUZZ_CHECK(!sFault.empty());
        KelProgram Program;
        KEL_FUZZ_CHECK(Program.LoadFixupable(pData, Input.size(), nullptr) &&
                       "the disassembler lists only images the loader takes");
    }
    else
    {
        const std::string& sError = Disassembler.GetError();
        KEL_FUZZ_CHECK(sError.rfind("fuzz.bin: ", 0) == 0 || sError.rfind("fuzz.map: ", 0) == 0 ||
                       sError.rfind("FunctionTable.bin: ", 0) == 0);
    }
    return 0;
}
