// Positions as the protocol counts them, in a text with every kind of line
// end, characters of one, two and four bytes (one and two UTF-16 units)
// and a byte that is not UTF-8.

#include "keldocumentpositions.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Line 0 "ab" (0-1), line feed at 2.
// Line 1 from 3: e-acute C3 A9 (3-4), U+1F600 F0 9F 98 80 (5-8), "x" (9),
//   carriage return and line feed (10-11).
// Line 2 from 12: the byte FF (12), "y" (13), a carriage return alone (14).
// Line 3 from 15: "z" (15); the text ends at 16.
const std::string s_sText = "ab\n\xC3\xA9\xF0\x9F\x98\x80x\r\n\xFFy\rz";

constexpr auto UTF16 = KelPositionEncoding::UTF16;
constexpr auto UTF8 = KelPositionEncoding::UTF8;

TEST(KelDocumentPositions, LinesEndAtEachKindOfLineEnd)
{
    const KelDocumentPositions Positions(s_sText);
    ASSERT_EQ(Positions.GetLineCount(), 4);
    const uint32_t Starts[] = {0, 3, 12, 15};
    const uint32_t Ends[] = {2, 10, 14, 16};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Positions.GetLineStart(i), Starts[i]) << i;
        EXPECT_EQ(Positions.GetLineEnd(i), Ends[i]) << i;
    }
    EXPECT_EQ(Positions.GetLine(2), 0);
    EXPECT_EQ(Positions.GetLine(11), 1);
    EXPECT_EQ(Positions.GetLine(14), 2);
    EXPECT_EQ(Positions.GetLine(16), 3);
    EXPECT_EQ(KelDocumentPositions("").GetLineCount(), 1);
    EXPECT_EQ(KelDocumentPositions("a\r\n").GetLineCount(), 2);
    // A carriage return alone, then one before a line feed: "a", "", "b".
    const KelDocumentPositions Returns("a\r\r\nb");
    ASSERT_EQ(Returns.GetLineCount(), 3);
    EXPECT_EQ(Returns.GetLineStart(1), 2u);
    EXPECT_EQ(Returns.GetLineEnd(1), 2u);
    EXPECT_EQ(Returns.GetLineStart(2), 4u);
}

TEST(KelDocumentPositions, OffsetsBecomePositions)
{
    struct KelCase
    {
        uint32_t m_uiOffset;
        KelPositionEncoding m_eEncoding;
        bool m_bRoundUp;
        KelPosition m_Expected;
    };
    const KelCase Cases[] = {
        {0, UTF16, false, {0, 0}},
        {2, UTF16, false, {0, 2}},  // the line feed: the end of line 0
        {3, UTF16, false, {1, 0}},
        {5, UTF16, false, {1, 1}},  // after the two-byte character: one unit
        {9, UTF16, false, {1, 3}},  // after the four-byte character: two more
        {10, UTF16, false, {1, 4}},
        {11, UTF16, false, {1, 4}}, // between carriage return and line feed
        {4, UTF16, false, {1, 0}},  // inside a character: before it
        {4, UTF16, true, {1, 1}},   // or, for the end of a range, after it
        {7, UTF16, false, {1, 1}},
        {7, UTF16, true, {1, 3}},
        {13, UTF16, false, {2, 1}}, // the byte that is not UTF-8 is one unit
        {14, UTF16, false, {2, 2}},
        {15, UTF16, false, {3, 0}},
        {16, UTF16, false, {3, 1}},
        {100, UTF16, false, {3, 1}},
        {9, UTF8, false, {1, 6}},
        {7, UTF8, false, {1, 4}},
        {13, UTF8, false, {2, 1}},
    };
    const KelDocumentPositions Positions(s_sText);
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE("offset " + std::to_string(Case.m_uiOffset) + (Case.m_eEncoding == UTF8 ? " utf-8" : " utf-16") +
                     (Case.m_bRoundUp ? " rounded up" : ""));
        const KelPosition Position = Positions.ToPosition(Case.m_uiOffset, Case.m_eEncoding, Case.m_bRoundUp);
        EXPECT_EQ(Position.m_iLine, Case.m_Expected.m_iLine);
        EXPECT_EQ(Position.m_iCharacter, Case.m_Expected.m_iCharacter);
    }
}

TEST(KelDocumentPositions, PositionsBecomeOffsets)
{
    struct KelCase
    {
        KelPosition m_Position;
        KelPositionEncoding m_eEncoding;
        uint32_t m_uiExpected;
    };
    const KelCase Cases[] = {
        {{1, 1}, UTF16, 5},
        {{1, 2}, UTF16, 9}, // between the two units of one character: after it
        {{1, 3}, UTF16, 9},
        {{1, 4}, UTF16, 10},
        {{1, 99}, UTF16, 10}, // past the line's end: its end
        {{2, 1}, UTF16, 13},
        {{3, 5}, UTF16, 16},
        {{7, 0}, UTF16, 16},  // past the last line: the end of the text
        {{0, -5}, UTF16, 0},
        {{-1, 3}, UTF16, 0},
        {{1, 2}, UTF8, 5},
        {{1, 99}, UTF8, 10},
    };
    const KelDocumentPositions Positions(s_sText);
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE("line " + std::to_string(Case.m_Position.m_iLine) + " character " +
                     std::to_string(Case.m_Position.m_iCharacter));
        EXPECT_EQ(Positions.ToOffset(Case.m_Position, Case.m_eEncoding), Case.m_uiExpected);
    }
}

TEST(KelDocumentPositions, LengthsCountUnits)
{
    const KelDocumentPositions Positions(s_sText);
    EXPECT_EQ(Positions.CountUnits(3, 10, UTF16), 4);
    EXPECT_EQ(Positions.CountUnits(3, 10, UTF8), 7);
    EXPECT_EQ(Positions.CountUnits(12, 14, UTF16), 2);
    EXPECT_EQ(Positions.CountUnits(5, 5, UTF16), 0);
    const KelRange Range = Positions.ToRange(4, 7, UTF16);
    EXPECT_EQ(Range, (KelRange{{1, 0}, {1, 3}}));
}
}
