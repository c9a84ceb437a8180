/*
 * Carries arbitrary bytes through text that must be well-formed UTF-8, without loss. EscapeBytes
 * replaces each byte that is part of no well-formed sequence by a character from U+F780 to U+F7FF,
 * and RestoreBytes turns those characters back into bytes. Characters of that range already in the
 * input are escaped byte by byte, which keeps the round trip exact. NeedsEscape tells beforehand
 * whether EscapeBytes would change anything, and GetSequenceLength is the shared test of what is
 * well-formed.
 */
#include "kelutf8.h"

#include <cstdint>
#include <cstring>

namespace
{
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The three bytes of U+F700 + b for a byte b from 0x80 on.
void AppendEscape(std::string& sOut, unsigned char c)
{
    // Byte 0xE9 becomes U+F7E9, written as EF 9F A9. Bytes from 0x80 to 0xFF all land in the range
    // that IsEscapeSequence recognises.
    const unsigned uiCodePoint = 0xF700u + c;
    sOut += static_cast<char>(0xE0 | (uiCodePoint >> 12));
    sOut += static_cast<char>(0x80 | ((uiCodePoint >> 6) & 0x3F));
    sOut += static_cast<char>(0x80 | (uiCodePoint & 0x3F));
}

// A well-formed sequence of the escape range U+F780 to U+F7FF: EF 9E/9F xx.
bool IsEscapeSequence(std::string_view Text, size_t uiAt)
{
    return uiAt + 2 < Text.size() && static_cast<unsigned char>(Text[uiAt]) == 0xEF &&
           (static_cast<unsigned char>(Text[uiAt + 1]) == 0x9E || static_cast<unsigned char>(Text[uiAt + 1]) == 0x9F) &&
           IsContinuation(static_cast<unsigned char>(Text[uiAt + 2]));
}
}

// Returns the length of the well-formed sequence at uiAt, or 0 when there is none. uiAt must be
// less than the text's size, since the first byte is read unchecked.
size_t KelUtf8::GetSequenceLength(std::string_view Text, size_t uiAt)
{
    const size_t uiLeft = Text.size() - uiAt;
    const auto Byte = [&](size_t i) { return static_cast<unsigned char>(Text[uiAt + i]); };
    const unsigned char c = Byte(0);
    if (c < 0x80)
        return 1;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters.
    if (c >= 0xC2 && c <= 0xDF)
        return uiLeft >= 2 && IsContinuation(Byte(1)) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF)
    {
        if (uiLeft < 3)
            return 0;
        const unsigned char c1 = Byte(1);
        // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F
        // would encode a surrogate; UTF-8 allows neither.
        const bool bSecond = c == 0xE0 ? (c1 >= 0xA0 && c1 <= 0xBF) : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F)
                                                                               : IsContinuation(c1);
        return bSecond && IsContinuation(Byte(2)) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4)
    {
        if (uiLeft < 4)
            return 0;
        const unsigned char c1 = Byte(1);
        // After F0 a second byte below 90 would be overlong, and after F4 one above 8F would lie
        // beyond U+10FFFF.
        const bool bSecond = c == 0xF0 ? (c1 >= 0x90 && c1 <= 0xBF) : c == 0xF4 ? (c1 >= 0x80 && c1 <= 0x8F)
                                                                               : IsContinuation(c1);
        return bSecond && IsContinuation(Byte(2)) && IsContinuation(Byte(3)) ? 4 : 0;
    }
    return 0;
}

int KelUtf8::GetUtf16Units(std::string_view Text, size_t uiAt, size_t& ruiLength)
{
    const size_t uiLength = GetSequenceLength(Text, uiAt);
    // An ill-formed byte counts as one byte and one unit, which keeps a caller's loop moving and
    // agrees with its escape, a single UTF-16 unit. A four-byte sequence takes a surrogate pair,
    // hence two units.
    ruiLength = uiLength == 0 ? 1 : uiLength;
    return uiLength == 4 ? 2 : 1;
}

bool KelUtf8::NeedsEscape(std::string_view Text)
{
    for (size_t i = 0; i < Text.size();)
    {
        // Runs of ASCII eight bytes at a time.
        uint64_t uiWord = 0;
        // The mask picks the top bit of each of the eight bytes, so zero means that all are ASCII.
        // memcpy allows the read at any alignment.
        while (i + sizeof uiWord <= Text.size() &&
               (std::memcpy(&uiWord, Text.data() + i, sizeof uiWord), (uiWord & 0x8080808080808080ull) == 0))
            i += sizeof uiWord;
        if (i == Text.size())
            break;
        if (static_cast<unsigned char>(Text[i]) < 0x80)
        {
            ++i;
            continue;
        }
        const size_t uiLength = GetSequenceLength(Text, i);
        // A well-formed character of the escape range counts too, because RestoreBytes would
        // otherwise shrink it to a single byte.
        if (uiLength == 0 || IsEscapeSequence(Text, i))
            return true;
        i += uiLength;
    }
    return false;
}

std::string KelUtf8::EscapeBytes(std::string_view Text)
{
    std::string sOut;
    sOut.reserve(Text.size() + Text.size() / 8);
    for (size_t i = 0; i < Text.size();)
    {
        const unsigned char c = static_cast<unsigned char>(Text[i]);
        if (c < 0x80)
        {
            sOut += static_cast<char>(c);
            ++i;
            continue;
        }
        const size_t uiLength = GetSequenceLength(Text, i);
        if (uiLength == 0)
        {
            AppendEscape(sOut, c);
            ++i;
        }
        else if (IsEscapeSequence(Text, i))
        {
            // U+F780, the bytes EF 9E 80, becomes the three characters U+F7EF, U+F79E and U+F780,
            // from which RestoreBytes gets the same three bytes back.
            for (size_t k = 0; k < 3; ++k)
                AppendEscape(sOut, static_cast<unsigned char>(Text[i + k]));
            i += 3;
        }
        else
        {
            sOut.append(Text.substr(i, uiLength));
            i += uiLength;
        }
    }
    return sOut;
}

std::string KelUtf8::RestoreBytes(std::string_view Text)
{
    // Most texts hold no escape at all.
    size_t uiFirst = 0;
    // Looks for the lead byte EF and steps over those that begin some other character; a text
    // without an escape is returned as a plain copy.
    while ((uiFirst = Text.find('\xEF', uiFirst)) != std::string_view::npos && !IsEscapeSequence(Text, uiFirst))
        ++uiFirst;
    if (uiFirst == std::string_view::npos)
        return std::string(Text);
    std::string sOut(Text.substr(0, uiFirst));
    sOut.reserve(Text.size());
    for (size_t i = uiFirst; i < Text.size();)
    {
        if (IsEscapeSequence(Text, i))
        {
            // The reverse of AppendEscape: EF 9F A9 gives 0x7C0 | 0x29 | 0xF000 = 0xF7E9, and
            // taking off 0xF700 leaves byte 0xE9.
            const unsigned uiCodePoint = ((static_cast<unsigned char>(Text[i + 1]) & 0x3Fu) << 6) |
                                         (static_cast<unsigned char>(Text[i + 2]) & 0x3Fu) | 0xF000u;
            sOut += static_cast<char>(uiCodePoint - 0xF700u);
            i += 3;
            continue;
        }
        // Other bytes are copied singly. Restored bytes go to sOut and are not read again, so an
        // escape they happen to form stays as it is.
        sOut += Text[i];
        ++i;
    }
    return sOut;
}
