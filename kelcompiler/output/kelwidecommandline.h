#ifndef KELWIDECOMMANDLINE_H
#define KELWIDECOMMANDLINE_H

#include <string>
#include <vector>

// The command line of a Windows program as the system gives it (wmain's
// UTF-16 arguments), as UTF-8 text for a main that takes char arguments:
//
//   int wmain(int argc, wchar_t* argv[])
//   {
//       KelWideCommandLine CommandLine(argc, argv);
//       return Run(CommandLine.GetCount(), CommandLine.GetArguments());
//   }
//
// (linked with -municode). The arguments live as long as the object.
class KelWideCommandLine
{
public:
    KelWideCommandLine(int argc, wchar_t* argv[]);
    KelWideCommandLine(const KelWideCommandLine&) = delete;
    KelWideCommandLine& operator=(const KelWideCommandLine&) = delete;

    int GetCount() const { return static_cast<int>(m_Arguments.size()); }
    // argv: GetCount() arguments and a null pointer.
    char** GetArguments() { return m_Pointers.data(); }

private:
    std::vector<std::string> m_Arguments;
    std::vector<char*> m_Pointers;
};

#endif
