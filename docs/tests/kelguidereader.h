#ifndef KELGUIDEREADER_H
#define KELGUIDEREADER_H

#include "kelguideexample.h"

#include <string>
#include <vector>

// Reads the example scripts out of the guide's Markdown text. An example is
// a fenced block with the info string "kel"; the fenced block right after it
// (only blank lines between) with the info string "output" is what the
// compiler prints for it. A block with the info string "kelc" right after
// either of them is what kelc prints for the script. Fences are three
// backquotes at the start of a line; blocks with any other info string are
// not examples. In a script, the sign "\u240D" stands for a carriage return
// that ends no line.
class KelGuideReader
{
public:
    explicit KelGuideReader(const std::string& sMarkdown);

    const std::vector<KelGuideExample>& GetExamples() const { return m_Examples; }
    // Every place where the text breaks the convention, one message each,
    // starting with its line number; empty for a guide that keeps it.
    const std::vector<std::string>& GetFaults() const { return m_Faults; }

private:
    // A complete fenced block, from its opening fence at iLine.
    void TakeBlock(int iLine, const std::string& sInfo, const std::vector<std::string>& Lines);
    void AddFault(int iLine, const std::string& sMessage);

    std::vector<KelGuideExample> m_Examples;
    std::vector<std::string> m_Faults;
    // The index of the last example while an output block may still follow
    // it (nothing but blank lines since its closing fence), else -1.
    int m_iOpenExample = -1;
    // The same for a kelc block, which may also follow the output block.
    int m_iOpenForKelc = -1;
};

#endif
