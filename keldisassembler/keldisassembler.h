#ifndef KELDISASSEMBLER_H
#define KELDISASSEMBLER_H

// KelDisassembler turns a program image, optionally with its map file and the
// function table it was built against, into a readable listing. It only
// reads: it takes the files' bytes and gives back text.
//
// The listing
// -----------
// Every line ends in "\n"; no line has trailing blanks; nothing depends on
// the host. Numbers are decimal unless written 0x... Texts (the stored name,
// string atoms, character names, file names) are written in double quotes
// with \" for a quote, \\ for a backslash, \n \r \t, and \xHH (always two
// lower-case hex digits) for every other byte below 32 or from 127 up, so a
// listing is plain ASCII.
//
//   image "test.txt": code 15 bytes, 5 atoms after 430 functions, file 364 bytes (as stated)
//   map "test.map": 9 records
//   functions "FunctionTable.bin": 430 identifiers
//   data
//      430  CHARACTER   unset
//      431  CHARACTER   unset
//      432  INT         0
//      433  FLOAT       1.5
//      434  INT         2
//   code
//     addr  line  instruction
//        0     2  NOP
//        0     1  NOP
//        0     2  PUSH 433             ; FLOAT 1.5
//        3     2  PUSH 0               ; Wait
//        6     2  CALL
//        7     2  PUSH 434             ; INT 2
//       10     2  ADD
//       11     2  ASSIGN 432           ; INT 0
//       14     2  DISCARD
//
// and a loop with labels, without a map:
//   code
//     addr  instruction
//        0:
//        0  PUSH 432             ; INT 0
//        3  JUMP_IF_FALSE 13
//        6  PUSH 433             ; STRING "tick"
//        9  PRINT
//       10  JUMP 0
//       13:
//
// Header. The first line gives the stored name, the code size, the number of
// atoms the image holds, the number of function atoms it leaves out (the
// byte code's indices below that number name built-in functions), and the
// file's size: "(as stated)" when it is the size the header's fields add up
// to, "(364 stated)" when the file is longer (a fault, see below). Counts of
// one are written "1 byte", "1 atom", "1 function", "1 record", "1
// identifier". The "map" and "functions" lines appear only when those files
// were given; they name the files as given.
//
// Data. "data", then one line per atom of the image: the index by which the
// byte code names the atom (n, n + 1, ... for n functions) right-aligned in 6
// columns, two blanks, the type name left-aligned in 10 columns, two blanks,
// the value:
//   INT, WAYPOINT, OBJECT  the 4 bytes as a signed number
//   FLOAT                  the shortest text that reads back as the same
//                          single-precision value ("1.5", "0.1", "-0",
//                          "1e+20", "inf", "-inf"); a NaN as nan(0x7fc00000)
//                          with its bits
//   STRING                 the quoted text
//   CHARACTER              "unset" for the record the compiler makes, else
//                          id <int>, name "<16 name bytes, trailing zero
//                          bytes left out>", instance <int>
//   POINT, QUATERNION      their 3 or 4 single-precision words as floats
//                          (above), "(x, y, z)" and "(a, b, c, d)"
//   FUNCTION               the identifier, and " (Name)" when the catalogue
//                          knows it
//   NONE, TYPE4, TYPE<n>   the 4 bytes as 0x%08x (type 4 and unknown type
//                          codes n keep their number in the type name)
//
// Code. "code", then the column header ("  addr  line  instruction" with a
// map, "  addr  instruction" without), then one line per instruction: the
// address right-aligned in 6 columns, with a map the source line right-
// aligned in 6 columns, two blanks, the mnemonic and, if it has one, a blank
// and its operand. A comment follows for symbol operands and for faults: the
// instruction text is padded with blanks to 20 columns, then " ; " and the
// comment.
//   - A symbol operand below n names a built-in function. Without a function
//     table the comment is the catalogue's name at that position ("not in the
//     catalogue" past its end). With a function table the position gives an
//     identifier and the comment is the catalogue's name of that identifier,
//     or "function <identifier>" for one the catalogue does not know.
//   - A symbol operand from n on names an atom: the comment is its type name
//     and value as in the data table ("FLOAT 1.5", "STRING \"a\"").
//   - A jump operand (JUMP, JUMP_IF_FALSE, JOIN) is a code address. The
//     targets of JUMP and JUMP_IF_FALSE are labels: a line of the address
//     right-aligned in 6 columns and a colon, "    13:", stands before the
//     first line at that address. The end of the code is a valid target (a
//     loop at the end of a script jumps there); its label stands after the
//     last line. A JOIN's operand names the jump that lands on the JOIN; it
//     is checked like a target but makes no label.
// With a map every record of the map is a line, in order, so its NOP records
// (intermediate instructions that take no byte: the start of a script, a
// declaration, the end of a loop) show where the source lines go. A record
// is a NOP when another record with the same address follows it, or when no
// instruction starts at its address (at the end of the code); the others
// must name, in order, the address of every instruction exactly once. NOP
// lines print "NOP" at the address of what follows them.
//
// Faults
// ------
// What leaves the listing without meaning is an error, and no listing is
// made: GetError() tells the file, the byte offset in it and what is wrong
// there, e.g. "test.bin: offset 279 (code address 3): unknown instruction
// code 20". These are: a header, atom table or extra data that is not the
// way the writer lays it out or that runs past the end of the file; an
// unknown instruction code (also code 0, which takes no byte and cannot
// stand in the code); an operand cut off by the end of the code; a map whose
// length is not a whole number of records or whose records do not match the
// instructions; a function table whose size is not that of its count, whose
// atoms are not function atoms, or whose count is not the image's function
// count.
//
// What a listing can still show is a fault annotated in the listing: the
// comment reads "error: ..." and GetFaults() holds one message for each, in
// the same form as an error. These are: a symbol operand past the atom
// table, a jump to an address past the end of the code or into the middle of
// an instruction, and bytes after the end of the image.
//
// No input can make the disassembler crash, read outside its input or use
// memory out of proportion to the input's size.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KelProgram;

class KelDisassembler
{
public:
    KelDisassembler();
    ~KelDisassembler();
    KelDisassembler(const KelDisassembler&) = delete;
    KelDisassembler& operator=(const KelDisassembler&) = delete;

    // The files, by the name the messages use and their whole contents. The
    // image is required; the map and the function table are optional.
    void SetImage(const std::string& sFilename, std::vector<uint8_t> Bytes);
    void SetMap(const std::string& sFilename, std::vector<uint8_t> Bytes);
    void SetFunctionTable(const std::string& sFilename, std::vector<uint8_t> Bytes);

    // Makes the listing. True: GetListing() holds it and GetFaults() the
    // faults it annotates (possibly none). False: GetError() says why there
    // is no listing.
    bool Disassemble();

    const std::string& GetListing() const { return m_sListing; }
    const std::vector<std::string>& GetFaults() const { return m_Faults; }
    const std::string& GetError() const { return m_sError; }

private:
    struct KelInputFile
    {
        bool m_bGiven = false;
        std::string m_sFilename;
        std::vector<uint8_t> m_Bytes;
    };

    // One decoded instruction.
    struct KelInstruction
    {
        uint32_t m_uiAddress;
        int m_iCode;
        bool m_bHasOperand;
        uint32_t m_uiOperand;
    };

    // One line of the code section: an instruction, or a NOP record of the
    // map standing at m_uiAddress.
    struct KelCodeLine
    {
        uint32_t m_uiAddress;
        int32_t m_iInstruction; // index into m_Instructions, -1 for a NOP
        uint32_t m_uiLine;      // source line, with a map
    };

    bool CheckImageLayout();
    bool DecodeCode();
    bool ReadFunctionTable();
    bool AlignMap();
    void WriteHeader();
    void WriteData();
    void WriteCode();

    // The value of atom iAtom of the image (0 is the first atom stored).
    std::string DescribeAtomValue(int32_t iAtom) const;
    // The catalogue's name of a function identifier, or null.
    const char* FindFunctionName(int32_t iIdentifier) const;
    // The comment for a symbol operand; a symbol past the atoms sets sFault.
    std::string DescribeSymbol(uint32_t uiIndex, std::string& sFault) const;
    // Empty for a jump to an instruction or to the end of the code.
    std::string DescribeJumpFault(uint32_t uiTarget) const;

    // Records the error "<file>: <place>: <text>" and returns false.
    bool Fail(const KelInputFile& File, const std::string& sPlace, const std::string& sText);
    // "offset 279 (code address 3)": where an instruction stands in the image.
    std::string CodePlace(uint32_t uiAddress) const;

    KelInputFile m_Image;
    KelInputFile m_Map;
    KelInputFile m_FunctionTable;

    // Filled while disassembling.
    int32_t m_iCodeSize = 0;
    int32_t m_iAtomCount = 0;
    int32_t m_iNumberOfFunctions = 0;
    uint64_t m_uiStatedSize = 0;
    std::unique_ptr<KelProgram> m_pProgram;
    std::vector<KelInstruction> m_Instructions;
    std::vector<bool> m_bInstructionStart; // per code address 0..code size
    std::vector<bool> m_bIsLabel;          // per code address 0..code size
    std::vector<int32_t> m_FunctionIdentifiers;
    std::vector<KelCodeLine> m_CodeLines;

    std::string m_sListing;
    std::vector<std::string> m_Faults;
    std::string m_sError;
};

#endif
