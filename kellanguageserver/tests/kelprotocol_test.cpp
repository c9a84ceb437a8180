// The protocol as a client meets it: the real KelLanguageServer program,
// driven through pipes, its input written one byte at a time. Every reply
// the server writes is read back through a strict reading of the framing
// and checked: its id, and its result or error code.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <optional>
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
// A reply that takes longer than this means the server hangs.
constexpr int s_iHangMilliseconds = 60000;

// Takes text as it is, so a test can frame malformed JSON or raw bytes. The length counts bytes,
// not characters.
std::string Frame(std::string_view Body)
{
    return "Content-Length: " + std::to_string(Body.size()) + "\r\n\r\n" + std::string(Body);
}

// dump() throws on a string that is not UTF-8, so a message with such bytes has to be written by
// hand and go through Frame.
std::string FrameOf(const json& Message)
{
    return Frame(Message.dump());
}

// The id is any JSON value, so tests can send a string, and also kinds the server must refuse:
// true, 1.5 or an object. Null params leave the member out rather than sending null.
json Request(const json& Id, const std::string& sMethod, const json& Params = nullptr)
{
    json Message = {{"jsonrpc", "2.0"}, {"id", Id}, {"method", sMethod}};
    if (!Params.is_null())
        Message["params"] = Params;
    return Message;
}

// Like Request but without an id, which is what tells the server that no reply is wanted.
json Notification(const std::string& sMethod, const json& Params = nullptr)
{
    json Message = {{"jsonrpc", "2.0"}, {"method", sMethod}};
    if (!Params.is_null())
        Message["params"] = Params;
    return Message;
}

// Params that name a document and nothing else. For a hover they lack the position, which one of
// the fault cases relies on.
json Document(const std::string& sUri)
{
    return {{"textDocument", {{"uri", sUri}}}};
}

json Open(const std::string& sUri, const std::string& sText, int iVersion = 1)
{
    return Notification("textDocument/didOpen",
                        {{"textDocument", {{"uri", sUri}, {"languageId", "kel"}, {"version", iVersion}, {"text", sText}}}});
}

// Lines and characters count from 0 and the end is exclusive: Range(0, 11, 0, 12) is the one
// character at 11 on the first line.
json Range(int iStartLine, int iStartCharacter, int iEndLine, int iEndCharacter)
{
    return {{"start", {{"line", iStartLine}, {"character", iStartCharacter}}},
            {"end", {{"line", iEndLine}, {"character", iEndCharacter}}}};
}

// The server program with its standard input and output on pipes.
class KelServerProcess
{
public:
    // Starts the program at once. The test keeps the write end of the server's input and the read
    // end of its output; the child gets the other two.
    KelServerProcess()
    {
        // In each pair, index 0 is the end to read from and index 1 the end to write to.
        int Input[2];
        int Output[2];
        if (pipe(Input) != 0 || pipe(Output) != 0)
            throw std::runtime_error("no pipes");
        m_iProcess = fork();
        if (m_iProcess == 0)
        {
            // The copies on 0 and 1 survive execl. The four originals are closed, because a child
            // that still held Input[1] would keep its own input open and never see it end.
            dup2(Input[0], STDIN_FILENO);
            dup2(Output[1], STDOUT_FILENO);
            close(Input[0]);
            close(Input[1]);
            close(Output[0]);
            close(Output[1]);
            execl(KEL_LANGUAGE_SERVER_PATH, "KelLanguageServer", static_cast<char*>(nullptr));
            // Reached when execl fails. _exit leaves without running the exit handlers or flushing
            // the stream buffers copied from the test program; Wait then gives 127.
            _exit(127);
        }
        // The child's ends are closed here too. With Output[1] still open in this process, reading
        // the output would never come to an end after the server has gone.
        close(Input[0]);
        close(Output[1]);
        m_iInput = Input[1];
        m_iOutput = Output[0];
        // A write to a full pipe now returns at once instead of blocking, so SendBytes can go on
        // emptying the output while the input is full.
        fcntl(m_iInput, F_SETFL, O_NONBLOCK);
    }
    // Also cleans up after a test that stopped early or never sent exit: a server not yet waited
    // for is killed and reaped, so that no process is left behind.
    ~KelServerProcess()
    {
        CloseInput();
        if (m_iOutput >= 0)
            close(m_iOutput);
        // After Wait the process id is no longer ours and may belong to another process, so it
        // must not be killed.
        if (m_iProcess > 0 && !m_bWaited)
        {
            kill(m_iProcess, SIGKILL);
            waitpid(m_iProcess, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and kill the same process a second time.
    KelServerProcess(const KelServerProcess&) = delete;
    KelServerProcess& operator=(const KelServerProcess&) = delete;

    // Writes the bytes one at a time, taking in what the server writes
    // meanwhile so that neither side waits for the other.
    void SendBytes(std::string_view Bytes)
    {
        // The server may see any byte as the last one for now, so its reader has to carry on from
        // each place in a header or a body.
        while (!Bytes.empty())
        {
            // Both directions are watched together. If the server fills its output pipe it stops
            // reading, and a test that waited for room in the input alone would wait in vain.
            pollfd Fds[2] = {{m_iInput, POLLOUT, 0}, {m_iOutput, POLLIN, 0}};
            // Zero is the time limit and -1 an error; both fail. The assertion leaves SendBytes
            // but not the test that called it.
            ASSERT_GT(poll(Fds, 2, s_iHangMilliseconds), 0) << "the server takes no input";
            // What arrives here goes to m_Pending, where a later Receive finds it.
            if (Fds[1].revents & (POLLIN | POLLHUP))
                TakeOutput();
            if (Fds[0].revents & POLLOUT)
            {
                const ssize_t iWritten = write(m_iInput, Bytes.data(), 1);
                ASSERT_EQ(iWritten, 1) << "the server's input is closed";
                Bytes.remove_prefix(1);
            }
        }
    }
    void Send(const json& Message) { SendBytes(FrameOf(Message)); }

    // Writes large pieces, as a client writes a large frame.
    void SendBlocks(std::string_view Bytes)
    {
        while (!Bytes.empty())
        {
            pollfd Fds[2] = {{m_iInput, POLLOUT, 0}, {m_iOutput, POLLIN, 0}};
            ASSERT_GT(poll(Fds, 2, s_iHangMilliseconds), 0) << "the server takes no input";
            if (Fds[1].revents & (POLLIN | POLLHUP))
                TakeOutput();
            if (Fds[0].revents & POLLOUT)
            {
                const ssize_t iWritten = write(m_iInput, Bytes.data(), std::min<size_t>(Bytes.size(), 1 << 16));
                ASSERT_GT(iWritten, 0) << "the server's input is closed";
                Bytes.remove_prefix(static_cast<size_t>(iWritten));
            }
        }
    }

    // The most memory the server has held so far (VmHWM), in bytes.
    long long GetPeakMemory() const
    {
        std::FILE* pStatus = std::fopen(("/proc/" + std::to_string(m_iProcess) + "/status").c_str(), "r");
        if (!pStatus)
            return -1;
        char szLine[256];
        long long llKilobytes = -1;
        while (std::fgets(szLine, sizeof szLine, pStatus))
            if (std::sscanf(szLine, "VmHWM: %lld kB", &llKilobytes) == 1)
                break;
        std::fclose(pStatus);
        return llKilobytes < 0 ? -1 : llKilobytes * 1024;
    }

    // The server sees the end of its input once the bytes already in the pipe are read. The -1
    // makes a second call, such as the destructor's, do nothing.
    void CloseInput()
    {
        if (m_iInput >= 0)
            close(m_iInput);
        m_iInput = -1;
    }

    // The next message; null at the end of the output. A frame that is not
    // exactly "Content-Length: N", an empty line and N bytes of JSON fails.
    json Receive()
    {
        // Looks for a whole frame in m_Pending first and reads from the pipe when there is none,
        // because one read may bring several frames or a part of one.
        for (;;)
        {
            const size_t uiHeaderEnd = m_Pending.find("\r\n\r\n");
            if (uiHeaderEnd != std::string::npos)
            {
                const std::string sHeader = m_Pending.substr(0, uiHeaderEnd);
                // A failure here is recorded and the function goes on: the fatal ASSERT macros
                // cannot be used in a function that returns a value.
                EXPECT_TRUE(sHeader.starts_with("Content-Length: ")) << sHeader;
                // 16 is the length of "Content-Length: ". The minimum keeps substr from throwing
                // on a header shorter than that.
                const std::string sLength = sHeader.substr(std::min<size_t>(16, sHeader.size()));
                EXPECT_FALSE(sLength.empty());
                EXPECT_EQ(sLength.find_first_not_of("0123456789"), std::string::npos) << sHeader;
                const size_t uiLength = std::stoul(sLength);
                // The 4 is the empty line's "\r\n\r\n". For "Content-Length: 2" the header ends at
                // 17, so the frame is whole when 17 + 4 + 2 = 23 bytes are there.
                if (m_Pending.size() >= uiHeaderEnd + 4 + uiLength)
                {
                    const std::string sBody = m_Pending.substr(uiHeaderEnd + 4, uiLength);
                    // Takes away this frame alone. Bytes of the next one stay for the next call.
                    m_Pending.erase(0, uiHeaderEnd + 4 + uiLength);
                    json Message = json::parse(sBody, nullptr, false);
                    EXPECT_TRUE(Message.is_object()) << sBody;
                    EXPECT_EQ(Message.value("jsonrpc", ""), "2.0") << sBody;
                    return Message;
                }
            }
            // Asked after the search for a frame, so messages that came just before the end are
            // still handed out one by one. Bytes left over at that point are a frame the server
            // did not finish.
            if (m_bOutputEnded)
            {
                EXPECT_TRUE(m_Pending.empty()) << "a frame cut off: " << m_Pending;
                return nullptr;
            }
            pollfd Fd = {m_iOutput, POLLIN, 0};
            if (poll(&Fd, 1, s_iHangMilliseconds) <= 0)
            {
                // The null returned after a timeout looks like the end of the output to the
                // caller, so loops over Receive stop; the recorded failure tells the two apart.
                ADD_FAILURE() << "no message from the server";
                return nullptr;
            }
            TakeOutput();
        }
    }

    // The replies up to and including the one with this id, and the
    // notifications among them.
    std::vector<json> ReceiveUntil(const json& Id, std::vector<json>* pNotifications = nullptr)
    {
        std::vector<json> Replies;
        for (;;)
        {
            json Message = Receive();
            if (Message.is_null())
            {
                ADD_FAILURE() << "the output ended before the reply " << Id;
                return Replies;
            }
            // A reply has no method, so a message with one is set aside. Without pNotifications it
            // is dropped, which is how most callers pass over published diagnostics.
            if (Message.contains("method"))
            {
                if (pNotifications)
                    pNotifications->push_back(Message);
                continue;
            }
            // Replies with other ids are kept, so that ExpectReplies sees one that is too many or
            // out of order.
            Replies.push_back(Message);
            if (Message["id"] == Id)
                return Replies;
        }
    }

    // Waits for the end of the program: its exit status.
    int Wait()
    {
        // waitpid has no time limit here. The input must have been closed or exit sent before, or
        // the test can hang.
        int iStatus = 0;
        waitpid(m_iProcess, &iStatus, 0);
        m_bWaited = true;
        // A program ended by a signal gives 128 plus its number, as shells do: signal 11 gives
        // 139, which no test here expects.
        return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
    }

private:
    // Does one read, which blocks while the pipe is empty; the callers poll first. An error is
    // taken as the end of the output, as is a read of 0 bytes.
    void TakeOutput()
    {
        char Buffer[65536];
        const ssize_t iRead = read(m_iOutput, Buffer, sizeof Buffer);
        if (iRead <= 0)
            m_bOutputEnded = true;
        else
            m_Pending.append(Buffer, static_cast<size_t>(iRead));
    }

    pid_t m_iProcess = -1;
    int m_iInput = -1;
    int m_iOutput = -1;
    // Bytes read from the server that Receive has not handed out yet. SendBytes and Receive both
    // add to it, and its start is the start of a frame.
    std::string m_Pending;
    // Once set it stays set: Receive uses up m_Pending and then gives null at each call.
    bool m_bOutputEnded = false;
    bool m_bWaited = false;
};

// What a reply must be: its id, and its error code (0: a result).
struct KelExpectedReply
{
    // Null where the server could not make out a usable id, as in malformed JSON or a batch.
    json m_Id;
    int m_iError;
};

// Compares in order, so replies that are all there but swapped fail too.
void ExpectReplies(const std::vector<json>& Replies, const std::vector<KelExpectedReply>& Expected)
{
    // Must stop here on a difference, since the loop uses one index for both lists. It leaves this
    // function, not the calling test.
    ASSERT_EQ(Replies.size(), Expected.size()) << json(Replies).dump();
    for (size_t i = 0; i < Replies.size(); ++i)
    {
        SCOPED_TRACE(Replies[i].dump());
        EXPECT_EQ(Replies[i]["id"], Expected[i].m_Id);
        if (Expected[i].m_iError == 0)
        {
            // Asks whether the member is there, not what it holds, since null is a result as well.
            EXPECT_TRUE(Replies[i].contains("result"));
            EXPECT_FALSE(Replies[i].contains("error"));
        }
        else
        {
            EXPECT_FALSE(Replies[i].contains("result"));
            EXPECT_EQ(Replies[i]["error"]["code"], Expected[i].m_iError);
            EXPECT_TRUE(Replies[i]["error"]["message"].is_string());
        }
    }
}

// Offers no capabilities, so the server must fall back on its defaults. Its id is 1, which is also
// the id of the refusal when the fault test sends it a second time.
const json s_Initialize = Request(1, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}});

TEST(KelLanguageServerProtocol, LifeCycleEndsWithItsExitStatus)
{
    struct KelCase
    {
        const char* m_pName;
        std::vector<json> m_Messages;
        std::vector<KelExpectedReply> m_Replies;
        int m_iStatus;
    };
    const json Shutdown = Request(2, "shutdown");
    const json Exit = Notification("exit");
    // The status is 0 in the cases where a shutdown was accepted, whether exit or the end of the
    // input follows. A shutdown refused before initialize does not count, so that case ends with
    // 1.
    const KelCase Cases[] = {
        {"initialize, shutdown, exit", {s_Initialize, Notification("initialized", json::object()), Shutdown, Exit},
         {{1, 0}, {2, 0}}, 0},
        {"exit without shutdown", {s_Initialize, Exit}, {{1, 0}}, 1},
        {"exit alone", {Exit}, {}, 1},
        {"shutdown before initialize", {Shutdown, Exit}, {{2, -32002}}, 1},
        {"the input ends after shutdown", {s_Initialize, Shutdown}, {{1, 0}, {2, 0}}, 0},
        {"the input ends at once", {}, {}, 1},
        {"the input ends after initialize", {s_Initialize}, {{1, 0}}, 1},
    };
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        // Each case ends its server, so each needs a process of its own.
        KelServerProcess Server;
        for (const json& Message : Case.m_Messages)
            Server.Send(Message);
        // The cases without an exit message rely on this to end the server.
        Server.CloseInput();
        std::vector<json> Replies;
        // Reads to the end of the output before Wait. A reply too many is noticed, and the server
        // cannot be stuck writing to a full pipe while the test waits for it.
        for (json Message = Server.Receive(); !Message.is_null(); Message = Server.Receive())
            Replies.push_back(Message);
        ExpectReplies(Replies, Case.m_Replies);
        EXPECT_EQ(Server.Wait(), Case.m_iStatus);
    }
}

TEST(KelLanguageServerProtocol, InitializeAnnouncesTheFeatures)
{
    KelServerProcess Server;
    Server.Send(s_Initialize);
    const json Reply = Server.Receive();
    const json& Capabilities = Reply["result"]["capabilities"];
    EXPECT_EQ(Capabilities["positionEncoding"], "utf-16");
    EXPECT_EQ(Capabilities["textDocumentSync"]["change"], 2);
    EXPECT_EQ(Capabilities["textDocumentSync"]["openClose"], true);
    EXPECT_EQ(Capabilities["signatureHelpProvider"]["triggerCharacters"], json({"(", ","}));
    EXPECT_EQ(Capabilities["completionProvider"]["resolveProvider"], true);
    for (const char* pProvider : {"hoverProvider", "definitionProvider", "referencesProvider",
                                  "documentHighlightProvider", "documentSymbolProvider", "renameProvider"})
        EXPECT_EQ(Capabilities[pProvider], true) << pProvider;
    EXPECT_EQ(Capabilities["semanticTokensProvider"]["legend"]["tokenTypes"],
              json({"function", "variable", "type", "keyword", "number", "string", "comment", "operator"}));
    EXPECT_EQ(Reply["result"]["serverInfo"]["name"], "KelLanguageServer");

    // A client that can count bytes gets them; one that can prepare a rename is told it may.
    KelServerProcess Other;
    Other.Send(Request(1, "initialize",
                       {{"capabilities",
                         {{"general", {{"positionEncodings", {"utf-16", "utf-8"}}}},
                          {"textDocument", {{"rename", {{"prepareSupport", true}}}}}}}}));
    const json OtherReply = Other.Receive();
    EXPECT_EQ(OtherReply["result"]["capabilities"]["positionEncoding"], "utf-8");
    EXPECT_EQ(OtherReply["result"]["capabilities"]["renameProvider"], json({{"prepareProvider", true}}));
}

TEST(KelLanguageServerProtocol, QuickFixesHintsFoldsAndSignaturesAsAClientMeetsThem)
{
    // A client that takes code actions as literals is offered quick fixes;
    // one that does not (s_Initialize says nothing) is not.
    KelServerProcess Plain;
    Plain.Send(s_Initialize);
    const json PlainCapabilities = Plain.Receive()["result"]["capabilities"];
    EXPECT_FALSE(PlainCapabilities.contains("codeActionProvider"));
    EXPECT_EQ(PlainCapabilities["inlayHintProvider"], true);
    EXPECT_EQ(PlainCapabilities["foldingRangeProvider"], true);

    KelServerProcess Server;
    Server.Send(Request(
        1, "initialize",
        {{"capabilities",
          {{"textDocument",
            {{"codeAction", {{"codeActionLiteralSupport", {{"codeActionKind", {{"valueSet", {"quickfix"}}}}}}}},
             {"publishDiagnostics", {{"relatedInformation", true}}},
             {"signatureHelp", {{"signatureInformation", {{"activeParameterSupport", true}}}}}}}}}}));
    const json Initialized = Server.ReceiveUntil(1).back();
    EXPECT_EQ(Initialized["result"]["capabilities"]["codeActionProvider"], json({{"codeActionKinds", {"quickfix"}}}));

    //   0 /* Wächter */ float Delay;
    //   1 Wait(Dealy);
    //   2 while (1)
    //   3 {
    //   4     Delay = Random(, 1.0, 2.0);    1.0 at 21, 2.0 at 26
    //   5 }
    const std::string sUri = "file:///scripts/w%C3%A4chter.kel";
    Server.Send(Open(sUri, "/* W\xC3\xA4" "chter */ float Delay;\nWait(Dealy);\nwhile (1)\n{\n    Delay = Random(, 1.0, 2.0);\n}\n"));
    const json Published = Server.Receive();
    ASSERT_EQ(Published.value("method", ""), "textDocument/publishDiagnostics") << Published;
    // The client sends back the diagnostics it was given at the cursor.
    json AtCursor = json::array();
    for (const json& Diagnostic : Published["params"]["diagnostics"])
        if (Diagnostic["range"]["start"]["line"] == 1)
            AtCursor.push_back(Diagnostic);
    ASSERT_EQ(AtCursor.size(), 2u) << Published; // the argument, the name
    const json Cursor = {{"line", 1}, {"character", 7}};
    Server.Send(Request(2, "textDocument/codeAction",
                        {{"textDocument", {{"uri", sUri}}},
                         {"range", {{"start", Cursor}, {"end", Cursor}}},
                         {"context", {{"diagnostics", AtCursor}, {"triggerKind", 1}}}}));
    const json Actions = Server.ReceiveUntil(2).back()["result"];
    ASSERT_EQ(Actions.size(), 2u) << Actions;
    EXPECT_EQ(Actions[0], json({{"title", "Change 'Dealy' to 'Delay'"},
                                {"kind", "quickfix"},
                                {"isPreferred", true},
                                {"diagnostics", {AtCursor[1]}},
                                {"edit", {{"changes", {{sUri, {{{"range", Range(1, 5, 1, 10)}, {"newText", "Delay"}}}}}}}}}));
    // The declaration goes before the first statement, after the comment
    // on its line: "/* Wächter */ " is 14 UTF-16 units.
    EXPECT_EQ(Actions[1]["title"], "Declare 'Dealy' as float");
    EXPECT_EQ(Actions[1]["edit"]["changes"][sUri],
              json({{{"range", Range(0, 14, 0, 14)}, {"newText", "float Dealy;\n"}}}));

    Server.Send(Request(3, "textDocument/inlayHint",
                        {{"textDocument", {{"uri", sUri}}}, {"range", Range(0, 0, 6, 0)}}));
    EXPECT_EQ(Server.ReceiveUntil(3).back()["result"],
              json({{{"position", {{"line", 1}, {"character", 5}}}, {"label", "Time:"}, {"kind", 2}, {"paddingRight", true}},
                    {{"position", {{"line", 4}, {"character", 21}}}, {"label", "fMin:"}, {"kind", 2}, {"paddingRight", true}},
                    {{"position", {{"line", 4}, {"character", 26}}}, {"label", "fMax:"}, {"kind", 2}, {"paddingRight", true}}}));

    Server.Send(Request(4, "textDocument/foldingRange", Document(sUri)));
    EXPECT_EQ(Server.ReceiveUntil(4).back()["result"], json({{{"startLine", 3}, {"endLine", 4}}}));

    // "Random(, 1.0, |2.0)": the second of two parameters.
    Server.Send(Request(5, "textDocument/signatureHelp",
                        {{"textDocument", {{"uri", sUri}}}, {"position", {{"line", 4}, {"character", 26}}}}));
    const json Help = Server.ReceiveUntil(5).back()["result"];
    EXPECT_EQ(Help["activeParameter"], 1) << Help;
    EXPECT_EQ(Help["signatures"][0]["activeParameter"], 1) << Help;
    EXPECT_EQ(Help["signatures"][0]["parameters"].size(), 2u) << Help;

    // A warning: published with severity 2, and its fixes at the cursor.
    //   0 int n;
    //   1 n = 1 + 2 * 3;       "1 + 2 * 3" from 4 to 13
    const std::string sWarned = "file:///scripts/warned.kel";
    Server.Send(Open(sWarned, "int n;\nn = 1 + 2 * 3;\n"));
    json Warned = Server.Receive();
    while (Warned.value("method", "") == "textDocument/publishDiagnostics" && Warned["params"]["uri"] != sWarned)
        Warned = Server.Receive();
    ASSERT_EQ(Warned["params"]["uri"], sWarned) << Warned;
    const json WarnedDiagnostics = Warned["params"]["diagnostics"];
    ASSERT_EQ(WarnedDiagnostics.size(), 1u) << Warned;
    EXPECT_EQ(WarnedDiagnostics[0]["severity"], 2);
    EXPECT_EQ(WarnedDiagnostics[0]["code"], "W0001");
    EXPECT_EQ(WarnedDiagnostics[0]["range"], Range(1, 4, 1, 13));
    const json AtStar = {{"line", 1}, {"character", 10}};
    Server.Send(Request(6, "textDocument/codeAction",
                        {{"textDocument", {{"uri", sWarned}}},
                         {"range", {{"start", AtStar}, {"end", AtStar}}},
                         {"context", {{"diagnostics", WarnedDiagnostics}, {"triggerKind", 1}}}}));
    const json WarnedActions = Server.ReceiveUntil(6).back()["result"];
    ASSERT_EQ(WarnedActions.size(), 2u) << WarnedActions;
    EXPECT_EQ(WarnedActions[0]["title"], "Work out * and / first, as C does: 1 + (2 * 3)");
    EXPECT_EQ(WarnedActions[0]["edit"]["changes"][sWarned],
              json({{{"range", Range(1, 8, 1, 8)}, {"newText", "("}}, {{"range", Range(1, 13, 1, 13)}, {"newText", ")"}}}));
    EXPECT_FALSE(WarnedActions[0].contains("isPreferred"));
    EXPECT_EQ(WarnedActions[1]["title"], "Keep what it does: (1 + 2) * 3");
}

TEST(KelLanguageServerProtocol, FaultsGetTheirRepliesAndTheServerReadsOn)
{
    const std::string sProbeUri = "file:///scripts/probe.kel";
    const json Hover = {{"textDocument", {{"uri", sProbeUri}}}, {"position", {{"line", 0}, {"character", 5}}}};
    const auto Body = [](const json& Message) { return Message.dump(); };
    const std::string sShutdown = Body(Request(17, "shutdown"));
    const std::string sShortHover = Body(Request(19, "textDocument/hover", Hover));
    const std::string sLongSymbols = Body(Request(20, "textDocument/documentSymbol", Document(sProbeUri)));
    const std::string sMalformed = "{\"jsonrpc\": \"2.0\", \"id\": 23, ";

    struct KelCase
    {
        const char* m_pName;
        std::string m_sBytes;
        std::vector<KelExpectedReply> m_Replies;
    };
    const KelCase Cases[] = {
        // The id still stands whole before the fault: the reply carries it.
        {"malformed JSON", Frame(std::string_view("{\"jsonrpc\": \"2.0\", \"id\": 5, ")), {{5, -32700}}},
        {"malformed JSON, the id cut off", Frame(std::string_view("{\"jsonrpc\": \"2.0\", \"id\": 5")), {{nullptr, -32700}}},
        {"malformed JSON, an id inside params only",
         Frame(std::string_view("{\"jsonrpc\": \"2.0\", \"params\": {\"id\": 5}, ")), {{nullptr, -32700}}},
        // A lone surrogate is U+FFFD: the message is taken (the document
        // of that name is not open).
        {"a lone surrogate in a URI",
         Frame(std::string_view("{\"jsonrpc\":\"2.0\",\"id\":24,\"method\":\"textDocument/documentSymbol\","
                                "\"params\":{\"textDocument\":{\"uri\":\"file:///none\\ud800.kel\"}}}")),
         {{24, -32602}}},
        // A frame longer than any message: refused with its id, which
        // stands at its start, and the frames after it are read. This one
        // claims 512 MiB and has only its first bytes (a client whose
        // length lies), so its refusal comes as the next frame begins.
        {"a frame too large", "Content-Length: 536870912\r\n\r\n{\"id\":25,", {{25, -32600}}},
        {"a frame too large, no id", "Content-Length: 100000000\r\n\r\n{\"jsonrpc\"", {{nullptr, -32600}}},
        {"a batch", Frame(std::string_view("[1, 2]")), {{nullptr, -32600}}},
        {"a number", Frame(std::string_view("42")), {{nullptr, -32600}}},
        {"no jsonrpc member", FrameOf(json{{"id", 6}, {"method", "shutdown"}}), {{6, -32600}}},
        {"jsonrpc 1.0", FrameOf(json{{"jsonrpc", "1.0"}, {"id", 7}, {"method", "shutdown"}}), {{7, -32600}}},
        {"a method that is no string", FrameOf(json{{"jsonrpc", "2.0"}, {"id", 8}, {"method", 5}}), {{8, -32600}}},
        {"an id that is true", FrameOf(Request(true, "shutdown")), {{nullptr, -32600}}},
        {"an id with a fraction", FrameOf(Request(1.5, "shutdown")), {{nullptr, -32600}}},
        {"an id that is an object", FrameOf(Request(json::object(), "shutdown")), {{nullptr, -32600}}},
        {"params that are a number", FrameOf(json{{"jsonrpc", "2.0"}, {"id", 9}, {"method", "shutdown"}, {"params", 3}}),
         {{9, -32600}}},
        {"neither method nor result", FrameOf(json{{"jsonrpc", "2.0"}, {"id", 10}}), {{10, -32600}}},
        {"a reply of the client", FrameOf(json{{"jsonrpc", "2.0"}, {"id", 11}, {"result", nullptr}}), {}},
        {"an unknown method", FrameOf(Request(12, "kel/nothing")), {{12, -32601}}},
        {"an unknown $/ method", FrameOf(Request("thirteen", "$/nothing")), {{"thirteen", -32601}}},
        {"an unknown notification", FrameOf(Notification("kel/nothing")), {}},
        {"a cancellation", FrameOf(Notification("$/cancelRequest", {{"id", 12}})), {}},
        {"a position missing", FrameOf(Request(14, "textDocument/hover", Document(sProbeUri))), {{14, -32602}}},
        {"a position of the wrong kind",
         FrameOf(Request(14, "textDocument/hover",
                       {{"textDocument", {{"uri", sProbeUri}}}, {"position", {{"line", "0"}, {"character", 1}}}})),
         {{14, -32602}}},
        {"a document that is not open",
         FrameOf(Request(15, "textDocument/hover", {{"textDocument", {{"uri", "file:///none.kel"}}}, {"position", Hover["position"]}})),
         {{15, -32602}}},
        {"initialize again", FrameOf(s_Initialize), {{1, -32600}}},
        // Frames whose header is broken are skipped: a shutdown in one of
        // them would make the probe fail.
        {"no Content-Length", "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n" + sShutdown, {}},
        {"a Content-Length that is no number", "Content-Length: twelve\r\n\r\n" + sShutdown, {}},
        {"a negative Content-Length", "Content-Length: -5\r\n\r\n" + sShutdown, {}},
        {"a header line without a colon", "Content-Length " + std::to_string(sShutdown.size()) + "\r\n\r\n" + sShutdown, {}},
        {"junk before a frame", "garbage" + FrameOf(Request(21, "textDocument/documentSymbol", Document(sProbeUri))), {{21, 0}}},
        {"empty lines between frames", "\r\n\r\n" + FrameOf(Request(22, "textDocument/documentSymbol", Document(sProbeUri))),
         {{22, 0}}},
        // A length too short cuts the JSON; the rest is passed over.
        {"a Content-Length too short",
         "Content-Length: " + std::to_string(sShortHover.size() - 10) + "\r\n\r\n" + sShortHover, {{19, -32700}}},
        // A length too large takes in the start of the probe's frame (10 bytes, "Content-L").
        {"a Content-Length too large",
         "Content-Length: " + std::to_string(sLongSymbols.size() + 10) + "\r\n\r\n" + sLongSymbols, {{20, 0}}},
        // Malformed and too large by 40 bytes: a parse error; what it took
        // of the probe's frame (its header and the start of its body) is
        // given back.
        {"a Content-Length too large on malformed JSON",
         "Content-Length: " + std::to_string(sMalformed.size() + 40) + "\r\n\r\n" + sMalformed, {{23, -32700}}},
    };

    KelServerProcess Server;
    // Before initialize: requests are refused, notifications dropped.
    Server.Send(Request(0, "textDocument/documentSymbol", Document(sProbeUri)));
    Server.Send(Open("file:///scripts/early.kel", "int early;"));
    ExpectReplies(Server.ReceiveUntil(0), {{0, -32002}});
    Server.Send(s_Initialize);
    Server.Send(Notification("initialized", json::object()));
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});
    Server.Send(Request(2, "textDocument/documentSymbol", Document("file:///scripts/early.kel")));
    ExpectReplies(Server.ReceiveUntil(2), {{2, -32602}});

    Server.Send(Open(sProbeUri, "int probe;"));
    int iProbe = 0;
    for (const KelCase& Case : Cases)
    {
        SCOPED_TRACE(Case.m_pName);
        Server.SendBytes(Case.m_sBytes);
        // A request that must get its result: the server still serves.
        const std::string sProbe = "probe " + std::to_string(++iProbe);
        Server.Send(Request(sProbe, "textDocument/documentSymbol", Document(sProbeUri)));
        std::vector<KelExpectedReply> Expected = Case.m_Replies;
        Expected.push_back({sProbe, 0});
        const std::vector<json> Replies = Server.ReceiveUntil(sProbe);
        ExpectReplies(Replies, Expected);
        if (!Replies.empty())
        {
            EXPECT_EQ(Replies.back()["result"], json::array({{{"name", "probe"},
                                                              {"kind", 13},
                                                              {"containerName", "int"},
                                                              {"location",
                                                               {{"uri", sProbeUri}, {"range", Range(0, 0, 0, 10)}}}}}));
        }
    }

    // After shutdown only exit is taken.
    Server.Send(Request(90, "shutdown"));
    Server.Send(Request(91, "textDocument/documentSymbol", Document(sProbeUri)));
    ExpectReplies(Server.ReceiveUntil(91), {{90, 0}, {91, -32600}});
    Server.Send(Notification("exit"));
    EXPECT_TRUE(Server.Receive().is_null());
    EXPECT_EQ(Server.Wait(), 0);
}

TEST(KelLanguageServerProtocol, DocumentsAreCompiledOnOpenChangeAndSaveAndClearedOnClose)
{
    const std::string sUri = "file:///scripts/door.kel";
    KelServerProcess Server;
    Server.Send(s_Initialize);
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});

    // Each publication carries the document's diagnostics as they are now.
    const auto NextPublication = [&]() {
        // Uses Receive and not ReceiveUntil, so the very next message must be the publication; a
        // reply or a second publication in between fails the checks.
        const json Message = Server.Receive();
        EXPECT_EQ(Message.value("method", ""), "textDocument/publishDiagnostics") << Message;
        EXPECT_EQ(Message["params"]["uri"], sUri);
        return Message["params"];
    };
    // "int n; int n;": the second n is declared again.
    Server.Send(Open(sUri, "int n; int n;", 1));
    json Published = NextPublication();
    EXPECT_EQ(Published["version"], 1);
    ASSERT_EQ(Published["diagnostics"].size(), 1u);
    EXPECT_EQ(Published["diagnostics"][0]["code"], "C0012");
    // The fault is put on the second name alone, at 11, not on its whole declaration, which starts
    // at 7.
    EXPECT_EQ(Published["diagnostics"][0]["range"], Range(0, 11, 0, 12));

    Server.Send(Notification("textDocument/didChange", {{"textDocument", {{"uri", sUri}, {"version", 2}}},
                                                         {"contentChanges", {{{"text", "int n; int m;"}}}}}));
    Published = NextPublication();
    EXPECT_EQ(Published["version"], 2);
    // An empty list must still be sent, as it is what makes the client remove the marks of version
    // 1.
    EXPECT_EQ(Published["diagnostics"], json::array());

    // A change of a range: "m" becomes "n" again.
    Server.Send(Notification("textDocument/didChange",
                             {{"textDocument", {{"uri", sUri}, {"version", 3}}},
                              {"contentChanges", {{{"range", Range(0, 11, 0, 12)}, {"text", "n"}}}}}));
    Published = NextPublication();
    EXPECT_EQ(Published["version"], 3);
    ASSERT_EQ(Published["diagnostics"].size(), 1u);
    // The same fault at the same place shows that the range was replaced in the text of version 2,
    // leaving "int n; int n;".
    EXPECT_EQ(Published["diagnostics"][0]["range"], Range(0, 11, 0, 12));

    Server.Send(Notification("textDocument/didSave", Document(sUri)));
    // didSave brings neither text nor version, so the server compiles the text it holds, which
    // still has its one fault.
    EXPECT_EQ(NextPublication()["diagnostics"].size(), 1u);

    Server.Send(Notification("textDocument/didClose", Document(sUri)));
    Published = NextPublication();
    // The text had a fault when it was closed, so the empty list comes from closing it and not
    // from a new compilation.
    EXPECT_EQ(Published["diagnostics"], json::array());
    Server.Send(Request(5, "textDocument/documentSymbol", Document(sUri)));
    // The text is gone along with the marks: a request for it gets the same error as for a
    // document never opened.
    ExpectReplies(Server.ReceiveUntil(5), {{5, -32602}});
}

TEST(KelLanguageServerProtocol, ScriptsWithBytesThatAreNoUtf8OrNulAreServed)
{
    KelServerProcess Server;
    Server.Send(s_Initialize);
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});

    // The byte FF travels raw inside the JSON text, as some clients send a
    // buffer's bytes. "/* FF e-acute */ int n; int n;": the second n stands
    // at byte 22, UTF-16 unit 21 (FF counts one unit, e-acute one for its
    // two bytes).
    const std::string sRawUri = "file:///scripts/raw.kel";
    const std::string sOpen = "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":\"" +
                              sRawUri + "\",\"languageId\":\"kel\",\"version\":1,\"text\":\"/* \xFF \xC3\xA9 */ int n; int n;\"}}}";
    Server.SendBytes(Frame(std::string_view(sOpen)));
    json Message = Server.Receive();
    ASSERT_EQ(Message.value("method", ""), "textDocument/publishDiagnostics") << Message;
    ASSERT_EQ(Message["params"]["diagnostics"].size(), 1u) << Message;
    EXPECT_EQ(Message["params"]["diagnostics"][0]["code"], "C0012");
    EXPECT_EQ(Message["params"]["diagnostics"][0]["range"], Range(0, 21, 0, 22));
    // Its neighbours count the same: rename finds both n.
    Server.Send(Request(2, "textDocument/rename",
                        {{"textDocument", {{"uri", sRawUri}}}, {"position", {{"line", 0}, {"character", 21}}},
                         {"newName", "k"}}));
    const json Rename = Server.ReceiveUntil(2).back();
    EXPECT_EQ(Rename["result"]["changes"][sRawUri],
              json({{{"range", Range(0, 14, 0, 15)}, {"newText", "k"}}, {{"range", Range(0, 21, 0, 22)}, {"newText", "k"}}}));

    // A NUL byte (sent as \u0000) outside a literal is a character the
    // language has no token for: a syntax error at its place, 0:6.
    const std::string sNulUri = "file:///scripts/nul.kel";
    Server.Send(Open(sNulUri, std::string("int a;\0\nint a;", 14)));
    Message = Server.Receive();
    ASSERT_EQ(Message.value("method", ""), "textDocument/publishDiagnostics") << Message;
    ASSERT_FALSE(Message["params"]["diagnostics"].empty()) << Message;
    EXPECT_EQ(Message["params"]["diagnostics"][0]["code"], "C0001");
    EXPECT_EQ(Message["params"]["diagnostics"][0]["range"], Range(0, 6, 0, 7));
    // The declaration before it was read (the client takes plain text).
    Server.Send(Request(3, "textDocument/hover",
                        {{"textDocument", {{"uri", sNulUri}}}, {"position", {{"line", 0}, {"character", 4}}}}));
    const json Hover = Server.ReceiveUntil(3).back();
    EXPECT_EQ(Hover["result"]["contents"]["value"], "int a\n\nVariable declared on line 1.\n");
}

// Messages and documents beyond the server's limits, as clients can send
// them: each gets its clear answer, memory follows what arrived, and the
// server serves on.
TEST(KelLanguageServerProtocol, MessagesAndDocumentsBeyondTheLimits)
{
    KelServerProcess Server;
    Server.Send(s_Initialize);
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});
    const std::string sUri = "file:///scripts/big.kel";
    const auto Probe = [&](const json& Id) {
        Server.Send(Request(Id, "textDocument/documentSymbol", Document(sUri)));
        return Server.ReceiveUntil(Id);
    };
    Server.Send(Open(sUri, "int probe;"));
    ASSERT_EQ(Server.Receive().value("method", ""), "textDocument/publishDiagnostics");

    // A whole frame of 65 MiB and a bit, one more than a message may have:
    // refused with its id, and never held in memory.
    const std::string sStart = "{\"jsonrpc\":\"2.0\",\"id\":40,\"method\":\"textDocument/hover\",\"params\":{\"x\":\"";
    const size_t uiFrame = (64u << 20) + 1;
    std::string sHuge = sStart + std::string(uiFrame - sStart.size() - 3, 'a') + "\"}}";
    ASSERT_EQ(sHuge.size(), uiFrame);
    Server.SendBlocks(Frame(sHuge));
    std::string().swap(sHuge);
    ExpectReplies(Server.ReceiveUntil(40), {{40, -32600}});
    ExpectReplies(Probe("probe 1"), {{"probe 1", 0}});
    const long long llPeak = Server.GetPeakMemory();
    EXPECT_GT(llPeak, 0);
    EXPECT_LT(llPeak, 48ll << 20) << "the server held the frame too large";

    // More JSON values than a message may have: 2,000,001 zeros.
    std::string sZeros = "{\"jsonrpc\":\"2.0\",\"id\":41,\"method\":\"textDocument/hover\",\"params\":[0";
    for (int i = 0; i < 2000000; ++i)
        sZeros += ",0";
    sZeros += "]}";
    Server.SendBlocks(Frame(sZeros));
    ExpectReplies(Server.ReceiveUntil(41), {{41, -32600}});

    // A document over 16 MiB is opened but not compiled: one diagnostic
    // says so. It can be asked about, and compiles again when it shrinks.
    const std::string sLine = "// a comment line of forty-eight bytes........\n";
    std::string sText;
    while (sText.size() <= (16u << 20))
        sText += sLine;
    Server.SendBlocks(FrameOf(Open(sUri, sText, 2)));
    const size_t uiTextSize = sText.size();
    std::string().swap(sText);
    json Published = Server.Receive();
    ASSERT_EQ(Published.value("method", ""), "textDocument/publishDiagnostics");
    ASSERT_EQ(Published["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ(Published["params"]["diagnostics"][0]["message"],
              "the document has " + std::to_string(uiTextSize) +
                  " bytes: the language server compiles documents of up to 16 MiB");
    EXPECT_EQ(Published["params"]["diagnostics"][0]["range"], Range(0, 0, 0, 0));
    ExpectReplies(Probe("probe 2"), {{"probe 2", 0}});
    Server.Send(Notification("textDocument/didChange",
                             {{"textDocument", {{"uri", sUri}, {"version", 3}}}, {"contentChanges", {{{"text", "int n; int n;"}}}}}));
    Published = Server.Receive();
    ASSERT_EQ(Published["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ(Published["params"]["diagnostics"][0]["code"], "C0012");
}

// Lone surrogate escapes (JavaScript writes them for a string cut inside a
// pair) in a document's text and its URI: the document is opened, the
// unit counts one UTF-16 unit like the U+FFFD it becomes.
TEST(KelLanguageServerProtocol, LoneSurrogatesAreReplacementCharacters)
{
    KelServerProcess Server;
    Server.Send(s_Initialize);
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});
    // "/* ? */ int n; int n;": the second n at unit 3 + 1 + 15 = 19.
    const std::string sOpen =
        "{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/didOpen\",\"params\":{\"textDocument\":{\"uri\":"
        "\"file:///scripts/s\\udc00.kel\",\"languageId\":\"kel\",\"version\":1,\"text\":\"/* \\ud800 */ int n; int n;\"}}}";
    Server.SendBytes(Frame(std::string_view(sOpen)));
    const json Published = Server.Receive();
    ASSERT_EQ(Published.value("method", ""), "textDocument/publishDiagnostics") << Published;
    EXPECT_EQ(Published["params"]["uri"], "file:///scripts/s\xEF\xBF\xBD.kel");
    ASSERT_EQ(Published["params"]["diagnostics"].size(), 1u);
    EXPECT_EQ(Published["params"]["diagnostics"][0]["range"], Range(0, 19, 0, 20));
    // The same URI written with the escape or with U+FFFD is one document.
    const std::string sHover =
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"textDocument/hover\",\"params\":{\"textDocument\":{\"uri\":"
        "\"file:///scripts/s\\udc00.kel\"},\"position\":{\"line\":0,\"character\":12}}}";
    Server.SendBytes(Frame(std::string_view(sHover)));
    const json Hover = Server.ReceiveUntil(2).back();
    EXPECT_EQ(Hover["result"]["contents"]["value"], "int n\n\nVariable declared on line 1.\n");
}
}

namespace
{
// Edits sent faster than the server compiles, all in one write, as an editor
// sends them while keys repeat: only the newest version waiting is
// compiled. Every publication is of a version the client sent, of that
// version's text, in order, and the last edit's is among them; a request
// between the edits is answered on the text sent before it.
TEST(KelLanguageServerProtocol, ABurstOfEditsIsCompiledOnceAndAnsweredOnItsLastVersion)
{
    KelServerProcess Server;
    Server.Send(s_Initialize);
    ExpectReplies(Server.ReceiveUntil(1), {{1, 0}});
    const std::string sUri = "file:///scripts/burst.kel";
    // Version v is "int n;\n", v - 1 blanks, "n = q;": each edit types one
    // blank before the statement, and the undeclared q stands at 1:(v + 3).
    const auto Text = [](int iVersion) { return "int n;\n" + std::string(static_cast<size_t>(iVersion - 1), ' ') + "n = q;\n"; };
    Server.Send(Open(sUri, Text(1), 1));
    json Published = Server.Receive();
    ASSERT_EQ(Published.value("method", ""), "textDocument/publishDiagnostics") << Published;
    ASSERT_EQ(Published["params"]["diagnostics"].size(), 1u) << Published;
    EXPECT_EQ(Published["params"]["diagnostics"][0]["range"], Range(1, 4, 1, 5));

    constexpr int ciLast = 121;
    constexpr int ciAskedAt = 61; // a hover on n after this version
    std::string sBurst;
    for (int iVersion = 2; iVersion <= ciLast; ++iVersion)
    {
        // The edits come as the server asks (a blank inserted at 1:0) and,
        // every other one, as the whole text, which is taken too.
        const json Change = iVersion % 2 == 0 ? json{{"text", Text(iVersion)}}
                                              : json{{"range", Range(1, 0, 1, 0)}, {"text", " "}};
        sBurst += FrameOf(Notification("textDocument/didChange", {{"textDocument", {{"uri", sUri}, {"version", iVersion}}},
                                                                  {"contentChanges", {Change}}}));
        if (iVersion == ciAskedAt)
            sBurst += FrameOf(Request(2, "textDocument/hover",
                                      {{"textDocument", {{"uri", sUri}}},
                                       {"position", {{"line", 1}, {"character", ciAskedAt - 1}}}}));
    }
    ASSERT_LT(sBurst.size(), 64u * 1024) << "the burst must fit a pipe's buffer to arrive at once";
    Server.SendBlocks(sBurst);

    // Nothing follows the burst: its last version is published as the
    // server waits for more.
    std::vector<int> Versions;
    json Hover;
    while (Versions.empty() || Versions.back() != ciLast)
    {
        const json Message = Server.Receive();
        ASSERT_FALSE(Message.is_null()) << "the last edit got no diagnostics";
        SCOPED_TRACE(Message.dump());
        if (!Message.contains("method"))
        {
            ExpectReplies({Message}, {{2, 0}});
            Hover = Message;
            continue;
        }
        ASSERT_EQ(Message.value("method", ""), "textDocument/publishDiagnostics");
        const int iVersion = Message["params"]["version"];
        EXPECT_TRUE(iVersion >= 2 && iVersion <= ciLast);
        ASSERT_TRUE(Versions.empty() || iVersion > Versions.back()) << "versions out of order";
        ASSERT_EQ(Message["params"]["diagnostics"].size(), 1u);
        EXPECT_EQ(Message["params"]["diagnostics"][0]["range"], Range(1, iVersion + 3, 1, iVersion + 4));
        Versions.push_back(iVersion);
        // The hover's version was compiled for it, before its answer.
        if (iVersion >= ciAskedAt && Hover.is_null())
        {
            EXPECT_EQ(iVersion, ciAskedAt);
        }
    }
    // Version 61 has 60 blanks before n: the hover's word is there.
    EXPECT_EQ(Hover["result"]["range"], Range(1, ciAskedAt - 1, 1, ciAskedAt)) << Hover;
    EXPECT_EQ(Hover["result"]["contents"]["value"], "int n\n\nVariable declared on line 1.\n") << Hover;
    ASSERT_FALSE(Versions.empty());
    EXPECT_EQ(Versions.back(), ciLast) << "the last edit got no diagnostics";
    EXPECT_NE(std::find(Versions.begin(), Versions.end(), ciAskedAt), Versions.end());
    // 120 edits arrived at once: a compile for the hover, one at the end,
    // and a few more where a read ended inside the burst.
    EXPECT_LE(Versions.size(), 12u) << json(Versions).dump();

    // Edits right before shutdown still get their diagnostics, before its
    // reply.
    Server.SendBlocks(FrameOf(Notification("textDocument/didChange",
                                           {{"textDocument", {{"uri", sUri}, {"version", ciLast + 1}}},
                                            {"contentChanges", {{{"text", Text(ciLast + 1)}}}}})) +
                      FrameOf(Request(3, "shutdown")));
    std::vector<json> Notifications;
    ExpectReplies(Server.ReceiveUntil(3, &Notifications), {{3, 0}});
    ASSERT_EQ(Notifications.size(), 1u) << json(Notifications).dump();
    EXPECT_EQ(Notifications[0]["params"]["version"], ciLast + 1);
    EXPECT_EQ(Notifications[0]["params"]["diagnostics"][0]["range"], Range(1, ciLast + 4, 1, ciLast + 5));
}

// Edits the input ends after, as a session read from a file ends: the last
// one still gets its diagnostics.
TEST(KelLanguageServerProtocol, TheLastEditsBeforeTheInputEndsArePublished)
{
    KelServerProcess Server;
    const std::string sUri = "file:///scripts/end.kel";
    Server.SendBlocks(FrameOf(s_Initialize) + FrameOf(Open(sUri, "int n;", 1)) +
                      FrameOf(Notification("textDocument/didChange", {{"textDocument", {{"uri", sUri}, {"version", 2}}},
                                                                       {"contentChanges", {{{"text", "int n; int n;"}}}}})));
    Server.CloseInput();
    std::vector<json> Published;
    for (json Message = Server.Receive(); !Message.is_null(); Message = Server.Receive())
        if (Message.value("method", "") == "textDocument/publishDiagnostics")
            Published.push_back(Message["params"]);
    ASSERT_FALSE(Published.empty());
    EXPECT_EQ(Published.back()["version"], 2);
    ASSERT_EQ(Published.back()["diagnostics"].size(), 1u);
    EXPECT_EQ(Published.back()["diagnostics"][0]["range"], Range(0, 11, 0, 12));
    EXPECT_EQ(Server.Wait(), 1);
}
}

namespace
{
// The byte offset of a protocol position (UTF-16 columns) in a UTF-8 text.
size_t OffsetOf(const std::string& sText, const json& Position)
{
    size_t uiOffset = 0;
    for (int iLine = Position["line"].get<int>(); iLine > 0; --iLine)
        uiOffset = sText.find('\n', uiOffset) + 1;
    for (int iUnits = Position["character"].get<int>(); iUnits > 0; --iUnits)
    {
        const unsigned char c = static_cast<unsigned char>(sText[uiOffset]);
        const size_t uiLength = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        iUnits -= uiLength == 4 ? 1 : 0;
        uiOffset += uiLength;
    }
    return uiOffset;
}

// The text after a client applies the edits of a reply, last first.
std::string ApplyTextEdits(std::string sText, const json& Edits)
{
    std::vector<json> Sorted(Edits.begin(), Edits.end());
    for (auto it = Sorted.rbegin(); it != Sorted.rend(); ++it)
    {
        const size_t uiBegin = OffsetOf(sText, (*it)["range"]["start"]);
        const size_t uiEnd = OffsetOf(sText, (*it)["range"]["end"]);
        sText.replace(uiBegin, uiEnd - uiBegin, (*it)["newText"].get<std::string>());
    }
    return sText;
}
}

TEST(KelLanguageServerProtocol, FormatsTheDocumentOrTheStatementsOfARange)
{
    const std::string sUri = "file:///scripts/w%C3%A4chter.kel";
    // After the string on line 1 the UTF-16 columns are one less than the bytes.
    const std::string sText = "int  Count;\nstring s;s=\"Wächter\";s=s;\nif(Count){Count=1;}\n";
    KelServerProcess Server;
    Server.Send(s_Initialize);
    const std::vector<json> Initialized = Server.ReceiveUntil(1);
    ASSERT_EQ(Initialized.size(), 1u);
    EXPECT_EQ(Initialized[0]["result"]["capabilities"]["documentFormattingProvider"], true);
    EXPECT_EQ(Initialized[0]["result"]["capabilities"]["documentRangeFormattingProvider"], true);
    Server.Send(Open(sUri, sText));

    const json Options = {{"tabSize", 2}, {"insertSpaces", true}};
    Server.Send(Request(2, "textDocument/formatting", {{"textDocument", {{"uri", sUri}}}, {"options", Options}}));
    std::vector<json> Replies = Server.ReceiveUntil(2);
    ExpectReplies(Replies, {{2, 0}});
    const json& Edits = Replies.back()["result"];
    ASSERT_TRUE(Edits.is_array());
    // The blank after "s" of "s=s;" is put in at UTF-16 column 22 of line 1.
    EXPECT_NE(std::find(Edits.begin(), Edits.end(), json({{"range", Range(1, 22, 1, 22)}, {"newText", " "}})),
              Edits.end())
        << Edits.dump();
    EXPECT_EQ(ApplyTextEdits(sText, Edits),
              "int Count;\nstring s;\ns = \"Wächter\";\ns = s;\nif (Count) {\n    Count = 1;\n}\n");

    // The cursor in the if statement: that statement alone.
    Server.Send(Request(3, "textDocument/rangeFormatting",
                        {{"textDocument", {{"uri", sUri}}}, {"range", Range(2, 12, 2, 12)}, {"options", Options}}));
    Replies = Server.ReceiveUntil(3);
    ExpectReplies(Replies, {{3, 0}});
    EXPECT_EQ(ApplyTextEdits(sText, Replies.back()["result"]),
              "int  Count;\nstring s;s=\"Wächter\";s=s;\nif (Count) {\n    Count = 1;\n}\n");

    // A script with a syntax error is left as it is.
    Server.Send(Notification("textDocument/didChange", {{"textDocument", {{"uri", sUri}, {"version", 2}}},
                                                         {"contentChanges", {{{"text", "int  a\n"}}}}}));
    Server.Send(Request(4, "textDocument/formatting", {{"textDocument", {{"uri", sUri}}}, {"options", Options}}));
    Replies = Server.ReceiveUntil(4);
    ExpectReplies(Replies, {{4, 0}});
    EXPECT_EQ(Replies.back()["result"], json::array());

    // A document that is not open is a fault of the request.
    Server.Send(Request(5, "textDocument/formatting",
                        {{"textDocument", {{"uri", "file:///nowhere.kel"}}}, {"options", Options}}));
    ExpectReplies(Server.ReceiveUntil(5), {{5, -32602}});
}
