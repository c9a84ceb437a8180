#ifndef KELFORMATTER_H
#define KELFORMATTER_H

#include "kelcompileoutput.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct KelFormatOptions
{
    // Blanks per level of indent (1 to 16).
    int m_iIndentWidth = 4;
};

// One change of the source: the bytes [m_uiBegin, m_uiEnd) become m_sText.
// A formatter's changes are white space only.
struct KelFormatEdit
{
    uint32_t m_uiBegin = 0;
    uint32_t m_uiEnd = 0;
    std::string m_sText;
    friend bool operator==(const KelFormatEdit&, const KelFormatEdit&) = default;
};

enum class KelFormatStatus
{
    FORMATTED,         // m_sText is the formatted script (it may equal the source)
    SYNTAX_ERRORS,     // left as it is: the compile's diagnostics say why
    NESTED_TOO_DEEPLY, // left as it is: deeper than the formatter follows
    NOT_VERIFIED,      // left as it is: the formatted text would not compile the same (a fault of the formatter)
    OUT_OF_MEMORY,     // left as it is: the compile could not finish
};

struct KelFormatResult
{
    KelFormatStatus m_eStatus = KelFormatStatus::FORMATTED;
    // The script after formatting; the source as given when it is left as it is.
    std::string m_sText;
    // What changes the source into m_sText, in source order, not overlapping.
    std::vector<KelFormatEdit> m_Edits;
    // The compile of the source, with its diagnostics and its program (of
    // its symbols only what the formatter did not let go of).
    KelCompileOutput m_Compile;
    // Where the formatter's reading of the statements stopped (byte offsets;
    // the end of the source for a statement left open), when not FORMATTED.
    uint32_t m_uiErrorBegin = 0;
    uint32_t m_uiErrorEnd = 0;

    bool IsFormatted() const { return m_eStatus == KelFormatStatus::FORMATTED; }
    bool IsChanged() const { return !m_Edits.empty(); }
    // One line on why the script was left as it is (empty when formatted).
    std::string GetReason() const;
};

// The formatter of Kel scripts: one canonical layout (KelFormatLayout),
// white space changed only, never a token nor a comment. The result is
// checked before it is given back: it must compile to the same program
// image and the same diagnostic codes as the source, with the same tokens
// and comments; otherwise the script is left as it is (NOT_VERIFIED).
// Formatting a formatted script changes nothing. A script with a syntax
// error is left as it is. Runs two compiles (not at the same time on several
// threads).
class KelFormatter
{
public:
    explicit KelFormatter(KelFormatOptions Options = {});

    KelFormatResult Format(const std::string& sSourceName, std::string_view Source) const;
    // Formats only the outermost statements that the bytes [uiBegin, uiEnd)
    // touch (a cursor, uiBegin == uiEnd, touches the statement it stands in
    // or at the end of): the white space before, inside and right after them.
    KelFormatResult FormatRange(const std::string& sSourceName, std::string_view Source, uint32_t uiBegin,
                                uint32_t uiEnd) const;

private:
    KelFormatResult Run(const std::string& sSourceName, std::string_view Source, bool bRange, uint32_t uiBegin,
                        uint32_t uiEnd) const;

    KelFormatOptions m_Options;
};

#endif
