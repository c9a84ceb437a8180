#ifndef KELLANGUAGESERVER_H
#define KELLANGUAGESERVER_H

#include "kelclientcapabilities.h"
#include "keldocumentstore.h"
#include "keljsonrpcdispatcher.h"
#include "kelmessagereader.h"
#include "kelmessagewriter.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// The language server of Kel scripts: reads the client's messages, keeps
// the open documents compiled, publishes their diagnostics and answers the
// requests of the language features. One thread; one message at a time.
class KelLanguageServer
{
public:
    KelLanguageServer(KelMessageReader::KelByteSource Source, KelMessageWriter::KelByteSink Sink,
                      KelJsonRpcDispatcher::KelLog Log = {});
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
    KelDocument& GetDocument(const nlohmann::json& Params);
    void Publish(const KelDocument& Document);

    KelMessageReader m_Reader;
    KelMessageWriter m_Writer;
    KelJsonRpcDispatcher::KelLog m_Log;
    KelJsonRpcDispatcher m_Dispatcher;
    KelDocumentStore m_Documents;
    KelClientCapabilities m_Client;
};

#endif
