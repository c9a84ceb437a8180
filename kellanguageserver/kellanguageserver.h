#ifndef KELLANGUAGESERVER_H
#define KELLANGUAGESERVER_H

#include "kelclientcapabilities.h"
#include "keldocumentstore.h"
#include "keljsonrpcdispatcher.h"
#include "kelmessagereader.h"
#include "kelmessagewriter.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <set>
#include <string>

// The language server of Kel scripts: reads the client's messages, keeps
// the open documents compiled, publishes their diagnostics and answers the
// requests of the language features. One thread; one message at a time.
//
// Edits that come faster than compiles are not compiled one by one: a
// change only marks its document stale, and the stale documents are
// compiled (and their diagnostics published) once no whole message is
// waiting, neither in the reader's buffer nor, as far as PendingInput can
// tell, in the input. So a burst of edits costs one compile, of the last
// version, and every version published is one the client sent. A request
// about a stale document compiles (and publishes) it first: the answer is
// always computed on the text the client's positions count in.
class KelLanguageServer
{
public:
    // Whether input is ready to be read without waiting. Without it the
    // server compiles whenever its buffer holds no whole message, which
    // still takes together the messages that arrived in one read.
    using KelPendingInput = std::function<bool()>;

    KelLanguageServer(KelMessageReader::KelByteSource Source, KelMessageWriter::KelByteSink Sink,
                      KelJsonRpcDispatcher::KelLog Log = {}, KelPendingInput PendingInput = {});
    KelLanguageServer(const KelLanguageServer&) = delete;
    KelLanguageServer& operator=(const KelLanguageServer&) = delete;

    // Serves until exit or the end of the input; the exit status: 0 after
    // shutdown and exit, else 1.
    int Run();

    const KelDocumentStore& GetDocuments() const { return m_Documents; }
    const KelJsonRpcDispatcher& GetDispatcher() const { return m_Dispatcher; }

private:
    // Handles one frame's body; a large one is let go once it is parsed.
    void HandleBody(std::string& rsBody);
    void AddHandlers();
    void Log(const std::string& sLine) const;
    nlohmann::json Initialize(const nlohmann::json& Params);
    // An open document, compiled (and published) first when it is stale.
    KelDocument& GetDocument(const nlohmann::json& Params);
    // An open document as it is, stale or not.
    KelDocument& FindOpen(const nlohmann::json& Params);
    void Publish(const KelDocument& Document);
    // Compiles and publishes the document when it is stale; false when it
    // was not.
    bool CompileIfStale(KelDocument& Document);
    // Compiles and publishes every stale document.
    void CompileStale();

    KelMessageReader m_Reader;
    KelMessageWriter m_Writer;
    KelJsonRpcDispatcher::KelLog m_Log;
    KelJsonRpcDispatcher m_Dispatcher;
    KelDocumentStore m_Documents;
    KelClientCapabilities m_Client;
    KelPendingInput m_PendingInput;
    // The documents changed since their last compile, by URI.
    std::set<std::string> m_StaleUris;
};

#endif
