#ifndef KELPROGRAMRUN_H
#define KELPROGRAMRUN_H

#include <filesystem>
#include <string>
#include <vector>

// One run of a program, started the way a shell starts it, in a given
// current folder; waits for the program to end and keeps what it printed.
class KelProgramRun
{
public:
    KelProgramRun(const std::string& sProgram, const std::vector<std::string>& Arguments,
                  const std::filesystem::path& Folder);

    // Empty when the program ran; otherwise why it could not be started.
    const std::string& GetFailure() const { return m_sFailure; }
    const std::string& GetStandardOutput() const { return m_sStandardOutput; }
    const std::string& GetStandardError() const { return m_sStandardError; }
    // The exit status, or -1 when the program did not end by exiting.
    int GetExitStatus() const { return m_iExitStatus; }

private:
    std::string m_sFailure;
    std::string m_sStandardOutput;
    std::string m_sStandardError;
    int m_iExitStatus = -1;
};

#endif
