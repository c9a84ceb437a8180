#ifndef KELUTF8_H
#define KELUTF8_H

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 as the language server reads it: well-formed sequences only (no
// overlong forms, no surrogates, nothing above U+10FFFF); every other byte
// stands for itself.
//
// Scripts may hold bytes that are not UTF-8, and some clients send such a
// document's bytes raw inside the JSON text, which a JSON parser refuses.
// EscapeBytes turns each such byte b into the private-use character
// U+F700 + b (U+F780 to U+F7FF) before parsing, and RestoreBytes turns them
// back into the bytes afterwards. The characters of that range that a body
// holds as themselves are escaped byte by byte as well, so that restoring
// gives every byte back exactly.
class KelUtf8
{
public:
    // The length of the well-formed sequence at uiAt (1 to 4), 0 for a byte
    // that starts none.
    static size_t GetSequenceLength(std::string_view Text, size_t uiAt);
    // UTF-16 code units of the sequence at uiAt: 2 for a 4-byte sequence,
    // else 1 (also for a byte that starts none). Sets ruiLength to the bytes
    // it covers.
    static int GetUtf16Units(std::string_view Text, size_t uiAt, size_t& ruiLength);

    // Whether EscapeBytes would change the text.
    static bool NeedsEscape(std::string_view Text);
    static std::string EscapeBytes(std::string_view Text);
    static std::string RestoreBytes(std::string_view Text);
};

#endif
