// The language server as an editor meets it when edits come faster than
// compiles: the real KelLanguageServer program on pipes, a script open, then
// a burst of single-character edits (a character typed at the end of a
// comment at the script's end), all sent at once, as an editor queues them
// while a macro runs or keys repeat. Measures the time from the moment the
// last edit is queued (and from the moment its last byte has gone into the
// pipe) to the moment its diagnostics arrive, and counts the diagnostics
// published during the burst: the compiles the server made.
//
//   kellspburst_bench SERVER SCRIPT [EDITS] [RUNS] [--ranges]
//
// --ranges sends each edit as a change of a range (one character inserted)
// instead of the whole text. POSIX only.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using nlohmann::json;

namespace
{
using Clock = std::chrono::steady_clock;

// The length counts the bytes of the body alone, without the header: a body of {} gives
// "Content-Length: 2", a blank line and the two bytes.
std::string Frame(const json& Message)
{
    const std::string sBody = Message.dump();
    return "Content-Length: " + std::to_string(sBody.size()) + "\r\n\r\n" + sBody;
}

double Milliseconds(Clock::time_point From, Clock::time_point To)
{
    return std::chrono::duration<double, std::milli>(To - From).count();
}

// The server on pipes; writes are queued and go out as the pipe takes them.
class KelServerPipes
{
public:
    // Input carries bytes to the server and Output carries them back; in each, index 0 is the
    // reading end and index 1 the writing end.
    explicit KelServerPipes(const char* pServer)
    {
        int Input[2];
        int Output[2];
        if (pipe(Input) != 0 || pipe(Output) != 0)
            throw std::runtime_error("no pipes");
        m_iProcess = fork();
        if (m_iProcess == 0)
        {
            dup2(Input[0], STDIN_FILENO);
            dup2(Output[1], STDOUT_FILENO);
            // The copies on standard input and output remain. If the child kept Input[1], it would
            // hold its own input open and never see it end.
            close(Input[0]);
            close(Input[1]);
            close(Output[0]);
            close(Output[1]);
            execl(pServer, "KelLanguageServer", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit leaves the parent's copied stdio buffers and
            // exit handlers alone; the parent then sees the output end, and Receive gives null.
            _exit(127);
        }
        close(Input[0]);
        // With the parent's copy closed, the server holds the last writing end, so its exit shows
        // here as the end of the output.
        close(Output[1]);
        m_iInput = Input[1];
        m_iOutput = Output[0];
        // A blocking write of a large burst could wait on a server that itself waits for its full
        // output pipe to be read. Without blocking, Receive can serve both directions.
        fcntl(m_iInput, F_SETFL, O_NONBLOCK);
    }
    ~KelServerPipes()
    {
        // Closing the input first lets a server that still reads see its end; waitpid then
        // collects the process, so that no zombie is left between runs.
        if (m_iInput >= 0)
            close(m_iInput);
        close(m_iOutput);
        int iStatus = 0;
        waitpid(m_iProcess, &iStatus, 0);
    }
    // A copy would close the same descriptors and wait for the same process twice.
    KelServerPipes(const KelServerPipes&) = delete;
    KelServerPipes& operator=(const KelServerPipes&) = delete;

    // Only stores the bytes: nothing reaches the pipe until Receive runs.
    void Queue(std::string_view Bytes) { m_sQueued.append(Bytes); }
    bool HasQueued() const { return m_uiWritten < m_sQueued.size(); }
    Clock::time_point GetLastWrite() const { return m_LastWrite; }

    // The next message from the server, writing what is queued meanwhile;
    // null when the output ends.
    json Receive()
    {
        for (;;)
        {
            // The stored bytes are looked at before polling, because one read can bring several
            // messages; each call hands out one.
            const size_t uiHeaderEnd = m_sPending.find("\r\n\r\n");
            if (uiHeaderEnd != std::string::npos)
            {
                // 16 is the length of "Content-Length: ", which must open the header. With
                // "Content-Length: 52" the header ends at 18, the number is the 2 characters from
                // 16, and the whole message takes 18 + 4 + 52 = 74 bytes.
                const size_t uiLength = std::stoul(m_sPending.substr(16, uiHeaderEnd - 16));
                if (m_sPending.size() >= uiHeaderEnd + 4 + uiLength)
                {
                    json Message = json::parse(m_sPending.substr(uiHeaderEnd + 4, uiLength));
                    m_sPending.erase(0, uiHeaderEnd + 4 + uiLength);
                    return Message;
                }
            }
            // Room for writing is asked for only while something is queued; an idle pipe is nearly
            // always writable, and poll would return at once over and over.
            pollfd Fds[2] = {{m_iOutput, POLLIN, 0}, {m_iInput, static_cast<short>(HasQueued() ? POLLOUT : 0), 0}};
            // A minute without any event, or a failed poll, ends the wait with the same null as
            // the end of the output.
            if (poll(Fds, 2, 60000) <= 0)
                return nullptr;
            if (Fds[1].revents & POLLOUT)
            {
                // The pipe may take only a part. The offset moves by what was taken, and a failed
                // write leaves it, so the rest is tried again on a later turn.
                const ssize_t iWritten = write(m_iInput, m_sQueued.data() + m_uiWritten, m_sQueued.size() - m_uiWritten);
                if (iWritten > 0)
                {
                    m_uiWritten += static_cast<size_t>(iWritten);
                    if (!HasQueued())
                    {
                        // Stamped only when the queue runs empty, so it marks the last byte of all
                        // that was queued.
                        m_LastWrite = Clock::now();
                        m_sQueued.clear();
                        m_uiWritten = 0;
                    }
                }
            }
            // After a hang-up the pipe can still hold bytes; they are read first, and only then
            // does read give 0 and end the loop.
            if (Fds[0].revents & (POLLIN | POLLHUP))
            {
                char Buffer[1 << 16];
                const ssize_t iRead = read(m_iOutput, Buffer, sizeof Buffer);
                if (iRead <= 0)
                    return nullptr;
                m_sPending.append(Buffer, static_cast<size_t>(iRead));
            }
        }
    }

private:
    pid_t m_iProcess = -1;
    int m_iInput = -1;
    int m_iOutput = -1;
    std::string m_sQueued;
    // How many bytes at the front of m_sQueued are already in the pipe; never more than its size,
    // and zero again once the queue is cleared.
    size_t m_uiWritten = 0;
    // Bytes read but not yet handed out; they begin at the start of a frame.
    std::string m_sPending;
    Clock::time_point m_LastWrite;
};

// Sorts its own copy. With an even count it takes the upper of the two middle values: the third of
// four.
double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? 0 : Values[Values.size() / 2];
}
}

int main(int argc, char* argv[])
{
    std::vector<std::string> Arguments;
    bool bRanges = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--ranges") == 0)
            bRanges = true;
        else
            Arguments.emplace_back(argv[i]);
    }
    if (Arguments.size() < 2)
    {
        std::fprintf(stderr, "usage: kellspburst_bench SERVER SCRIPT [EDITS] [RUNS] [--ranges]\n");
        return 2;
    }
    // A write to a server that has died then fails with an error instead of ending the benchmark.
    std::signal(SIGPIPE, SIG_IGN);
    std::ifstream File(Arguments[1], std::ios::binary);
    if (!File)
    {
        std::fprintf(stderr, "kellspburst_bench: cannot read %s\n", Arguments[1].c_str());
        return 2;
    }
    std::ostringstream Contents;
    Contents << File.rdbuf();
    std::string sText = Contents.str();
    if (!sText.empty() && sText.back() != '\n')
        sText += '\n';
    // Opens a comment on a line of its own, so the typed characters leave the script's code
    // unchanged.
    sText += "//";
    const int iEdits = Arguments.size() > 2 ? std::max(1, std::stoi(Arguments[2])) : 200;
    const int iRuns = Arguments.size() > 3 ? std::max(1, std::stoi(Arguments[3])) : 5;
    // The line breaks before the comment give its line number counted from 0, as the protocol
    // counts: "a\n//" gives 1.
    const int iLastLine = static_cast<int>(std::count(sText.begin(), sText.end(), '\n'));

    const std::string sUri = "file:///bench/burst.kel";
    std::vector<std::string> Edits;
    std::string sVersion = sText;
    for (int i = 1; i <= iEdits; ++i)
    {
        json Change;
        if (bRanges)
        {
            // Start and end are the same, which makes the change an insertion. Edit 1 goes in at
            // character 2, right behind the slashes, and edit 3 at character 4.
            const json At = {{"line", iLastLine}, {"character", 2 + i - 1}};
            Change = {{"range", {{"start", At}, {"end", At}}}, {"text", "x"}};
        }
        else
        {
            sVersion += 'x';
            Change = {{"text", sVersion}};
        }
        // Framed before any run, so building the JSON is not timed. The versions run from 1 to
        // iEdits, and the last one marks the end of the burst.
        Edits.push_back(Frame({{"jsonrpc", "2.0"},
                               {"method", "textDocument/didChange"},
                               {"params", {{"textDocument", {{"uri", sUri}, {"version", i}}}, {"contentChanges", {Change}}}}}));
    }
    size_t uiBurstBytes = 0;
    for (const std::string& sEdit : Edits)
        uiBurstBytes += sEdit.size();

    std::vector<double> FromQueued;
    std::vector<double> FromWritten;
    std::vector<double> Publications;
    for (int iRun = 0; iRun < iRuns; ++iRun)
    {
        KelServerPipes Server(Arguments[0].c_str());
        Server.Queue(Frame({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}}));
        Server.Queue(Frame({{"jsonrpc", "2.0"},
                            {"method", "textDocument/didOpen"},
                            {"params", {{"textDocument", {{"uri", sUri}, {"languageId", "kel"}, {"version", 0}, {"text", sText}}}}}}));
        // Also sends the two queued messages. Waiting for the diagnostics of the opened script
        // keeps its compile out of the burst's time and count.
        for (json Message = Server.Receive(); !Message.is_null(); Message = Server.Receive())
            if (Message.value("method", "") == "textDocument/publishDiagnostics")
                break;

        const Clock::time_point Queued = Clock::now();
        for (const std::string& sEdit : Edits)
            Server.Queue(sEdit);
        int iPublished = 0;
        for (json Message = Server.Receive(); !Message.is_null(); Message = Server.Receive())
        {
            if (Message.value("method", "") != "textDocument/publishDiagnostics")
                continue;
            ++iPublished;
            // Diagnostics of earlier versions are counted but do not stop the clock. Without a
            // version the value is -1, which never matches, since iEdits is at least 1.
            if (Message["params"].value("version", -1) == iEdits)
            {
                const Clock::time_point Now = Clock::now();
                FromQueued.push_back(Milliseconds(Queued, Now));
                FromWritten.push_back(Milliseconds(Server.GetLastWrite(), Now));
                Publications.push_back(iPublished);
                break;
            }
        }
        Server.Queue(Frame({{"jsonrpc", "2.0"}, {"id", 2}, {"method", "shutdown"}}));
        // Passes over notifications, which carry no id, until the answer to shutdown comes.
        for (json Message = Server.Receive(); !Message.is_null() && !Message.contains("id"); Message = Server.Receive())
        {
        }
        Server.Queue(Frame({{"jsonrpc", "2.0"}, {"method", "exit"}}));
        // Needed to send the exit message, since Queue alone writes nothing; it returns null when
        // the server closes its output.
        Server.Receive();
    }

    std::printf("%s: %zu bytes, %d lines; a burst of %d single-character edits as %s (%zu bytes), %d runs\n",
                Arguments[1].c_str(), sText.size(), iLastLine + 1, iEdits, bRanges ? "ranges" : "whole texts",
                uiBurstBytes, iRuns);
    std::printf("the last edit's diagnostics: median %.1f ms after it was queued, %.1f ms after its last byte was "
                "written\n",
                Median(FromQueued), Median(FromWritten));
    std::printf("diagnostics published in the burst: median %.0f (compiles)\n", Median(Publications));
    // A run whose output ended before the last version arrived added no time, so a shortfall here
    // means failure.
    return FromQueued.size() == static_cast<size_t>(iRuns) ? 0 : 1;
}
