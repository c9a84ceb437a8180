#include "kellanguageserver.h"

#include "kelcompletionprovider.h"
#include "keldiagnosticsprovider.h"
#include "keldocumentsymbolprovider.h"
#include "kelformattingprovider.h"
#include "kelhoverprovider.h"
#include "kelmessageparser.h"
#include "kelnavigationprovider.h"
#include "kelprotocoljson.h"
#include "kelrenameprovider.h"
#include "kelrpcerror.h"
#include "kelsemantictokensprovider.h"
#include "kelsignaturehelpprovider.h"
#include "kelutf8.h"

#include <nlohmann/json.hpp>

#include <new>
#include <vector>

using nlohmann::json;

namespace
{
constexpr int s_iSyncFull = 1;

KelPosition ReadCursor(const json& Params)
{
    return KelProtocolJson::ReadPosition(KelProtocolJson::ReadObject(Params, "position"));
}

// A document's text as the client sent it, with any raw bytes back.
std::string ReadText(const json& Parent)
{
    return KelUtf8::RestoreBytes(KelProtocolJson::ReadString(Parent, "text"));
}

int ReadVersion(const json& TextDocument)
{
    const auto it = TextDocument.find("version");
    return it != TextDocument.end() && it->is_number_integer() ? KelProtocolJson::ReadInteger(TextDocument, "version")
                                                                : 0;
}
}

KelLanguageServer::KelLanguageServer(KelMessageReader::KelByteSource Source, KelMessageWriter::KelByteSink Sink,
                                     KelJsonRpcDispatcher::KelLog Log)
    : m_Reader(std::move(Source)), m_Writer(std::move(Sink)), m_Log(std::move(Log)), m_Dispatcher(m_Writer, m_Log)
{
    AddHandlers();
}

int KelLanguageServer::Run()
{
    std::string sBody;
    int iSkipped = 0;
    while (m_Dispatcher.GetState() != KelJsonRpcDispatcher::KelState::EXITED)
    {
        // Running out of memory costs the frame at hand, never the server.
        try
        {
            if (!m_Reader.Read(sBody))
                break;
        }
        catch (const std::bad_alloc&)
        {
            m_Reader.Discard();
            std::string().swap(sBody);
            Log("out of memory for a frame: dropped");
            continue;
        }
        if (m_Reader.GetSkippedFrames() != iSkipped)
            Log("skipped a frame without a valid Content-Length");
        iSkipped = m_Reader.GetSkippedFrames();
        try
        {
            HandleBody(sBody);
        }
        catch (const std::exception& Error)
        {
            Log(std::string("a message could not be handled: ") + Error.what());
        }
        if (sBody.capacity() > 16 * 1024 * 1024)
            std::string().swap(sBody);
    }
    return m_Dispatcher.GetExitStatus();
}

void KelLanguageServer::Log(const std::string& sLine) const
{
    if (m_Log)
        m_Log(sLine);
}

void KelLanguageServer::HandleBody(const std::string& sBody)
{
    json Message;
    if (KelMessageParser::Parse(sBody, Message))
    {
        m_Dispatcher.Handle(Message);
        return;
    }
    // A Content-Length too large takes in the start of the next frame:
    // the message is what stands before it.
    const std::string_view Body(sBody);
    size_t uiWholeHeader = std::string_view::npos;
    for (size_t uiHeader = KelMessageReader::FindHeaderStart(Body, 0); uiHeader != std::string_view::npos;
         uiHeader = KelMessageReader::FindHeaderStart(Body, uiHeader + 1))
    {
        if (uiHeader > 0 && KelMessageParser::Parse(Body.substr(0, uiHeader), Message))
        {
            Log("a frame whose Content-Length runs into the next frame");
            m_Reader.Unread(Body.substr(uiHeader));
            m_Dispatcher.Handle(Message);
            return;
        }
        if (uiWholeHeader == std::string_view::npos && Body.size() - uiHeader >= std::string_view("Content-Length").size())
            uiWholeHeader = uiHeader;
    }
    m_Dispatcher.ReplyParseError("the body is not a JSON text");
    // The next frame may still start inside it.
    if (uiWholeHeader != std::string_view::npos)
        m_Reader.Unread(Body.substr(uiWholeHeader));
}

json KelLanguageServer::Initialize(const json& Params)
{
    if (!Params.is_object())
        throw KelRpcError(KelRpcError::m_ciInvalidParams, "initialize needs its params object");
    const auto itCapabilities = Params.find("capabilities");
    m_Client = KelClientCapabilities::FromJson(itCapabilities != Params.end() ? *itCapabilities : json::object());
    m_Documents.SetEncoding(m_Client.m_eEncoding);
    const char* pEncoding = m_Client.m_eEncoding == KelPositionEncoding::UTF8 ? "utf-8" : "utf-16";

    json Rename = m_Client.m_bPrepareRename ? json{{"prepareProvider", true}} : json(true);
    json Capabilities = {
        {"positionEncoding", pEncoding},
        {"textDocumentSync", {{"openClose", true}, {"change", s_iSyncFull}, {"save", {{"includeText", false}}}}},
        {"hoverProvider", true},
        {"completionProvider", {{"resolveProvider", true}, {"triggerCharacters", json::array()}}},
        {"signatureHelpProvider", {{"triggerCharacters", {"(", ","}}, {"retriggerCharacters", {")"}}}},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentHighlightProvider", true},
        {"documentSymbolProvider", true},
        {"documentFormattingProvider", true},
        {"documentRangeFormattingProvider", true},
        {"renameProvider", std::move(Rename)},
        {"semanticTokensProvider", {{"legend", KelSemanticTokensProvider::GetLegend()}, {"full", true}, {"range", false}}},
    };
    json Result = {{"capabilities", std::move(Capabilities)},
                   {"serverInfo", {{"name", "KelLanguageServer"}, {"version", "1.0"}}}};
    if (m_Client.m_bOffsetEncodingExtension)
        Result["offsetEncoding"] = pEncoding;
    return Result;
}

KelDocument& KelLanguageServer::GetDocument(const json& Params)
{
    const std::string sUri = KelProtocolJson::ReadUri(Params);
    KelDocument* pDocument = m_Documents.Find(sUri);
    if (!pDocument)
        throw KelRpcError(KelRpcError::m_ciInvalidParams, "the document is not open: " + sUri);
    return *pDocument;
}

void KelLanguageServer::Publish(const KelDocument& Document)
{
    m_Dispatcher.Notify("textDocument/publishDiagnostics", KelDiagnosticsProvider::Publish(Document, m_Client));
}

void KelLanguageServer::AddHandlers()
{
    KelJsonRpcDispatcher& D = m_Dispatcher;
    D.AddRequest("initialize", [this](const json& Params) { return Initialize(Params); });
    D.AddRequest("shutdown", [](const json&) { return json(nullptr); });

    D.AddNotification("textDocument/didOpen", [this](const json& Params) {
        const json& TextDocument = KelProtocolJson::ReadObject(Params, "textDocument");
        const std::string& sUri = KelProtocolJson::ReadString(TextDocument, "uri");
        Publish(m_Documents.Open(sUri, ReadVersion(TextDocument), ReadText(TextDocument)));
    });
    D.AddNotification("textDocument/didChange", [this](const json& Params) {
        KelDocument& Document = GetDocument(Params);
        const int iVersion = ReadVersion(KelProtocolJson::ReadObject(Params, "textDocument"));
        const auto itChanges = Params.find("contentChanges");
        if (itChanges == Params.end() || !itChanges->is_array())
            throw KelRpcError(KelRpcError::m_ciInvalidParams, "\"contentChanges\" must be an array");
        // All changes are read before the first is made: a faulty one
        // leaves the document as it was. Whole texts come as announced; a
        // change of a range is taken too.
        struct KelChange
        {
            bool m_bRange;
            KelRange m_Range;
            std::string m_sText;
        };
        std::vector<KelChange> Changes;
        for (const json& Change : *itChanges)
        {
            const bool bRange = Change.is_object() && Change.contains("range");
            Changes.push_back({bRange,
                               bRange ? KelProtocolJson::ReadRange(KelProtocolJson::ReadObject(Change, "range")) : KelRange{},
                               ReadText(Change)});
        }
        for (KelChange& Change : Changes)
        {
            if (Change.m_bRange)
                Document.ReplaceRange(Change.m_Range, Change.m_sText);
            else
                Document.ReplaceText(std::move(Change.m_sText));
        }
        Document.SetVersion(iVersion);
        Document.Compile();
        Publish(Document);
    });
    D.AddNotification("textDocument/didSave", [this](const json& Params) { Publish(GetDocument(Params)); });
    D.AddNotification("textDocument/didClose", [this](const json& Params) {
        const std::string sUri = KelProtocolJson::ReadUri(Params);
        if (m_Documents.Close(sUri))
            m_Dispatcher.Notify("textDocument/publishDiagnostics", KelDiagnosticsProvider::Clear(sUri));
    });

    D.AddRequest("textDocument/hover", [this](const json& Params) {
        return KelHoverProvider::Hover(GetDocument(Params), ReadCursor(Params), m_Client);
    });
    D.AddRequest("textDocument/completion", [this](const json& Params) {
        return KelCompletionProvider::Complete(GetDocument(Params), ReadCursor(Params), m_Client);
    });
    D.AddRequest("completionItem/resolve",
                 [this](const json& Params) { return KelCompletionProvider::Resolve(Params, m_Client); });
    D.AddRequest("textDocument/signatureHelp", [this](const json& Params) {
        return KelSignatureHelpProvider::SignatureHelp(GetDocument(Params), ReadCursor(Params), m_Client);
    });
    D.AddRequest("textDocument/definition", [this](const json& Params) {
        return KelNavigationProvider::Definition(GetDocument(Params), ReadCursor(Params));
    });
    D.AddRequest("textDocument/references", [this](const json& Params) {
        bool bIncludeDeclaration = true;
        const auto itContext = Params.find("context");
        if (itContext != Params.end() && itContext->is_object())
        {
            const auto itInclude = itContext->find("includeDeclaration");
            if (itInclude != itContext->end() && itInclude->is_boolean())
                bIncludeDeclaration = itInclude->get<bool>();
        }
        return KelNavigationProvider::References(GetDocument(Params), ReadCursor(Params), bIncludeDeclaration);
    });
    D.AddRequest("textDocument/documentHighlight", [this](const json& Params) {
        return KelNavigationProvider::Highlights(GetDocument(Params), ReadCursor(Params));
    });
    D.AddRequest("textDocument/documentSymbol", [this](const json& Params) {
        return KelDocumentSymbolProvider::Symbols(GetDocument(Params), m_Client);
    });
    D.AddRequest("textDocument/prepareRename", [this](const json& Params) {
        return KelRenameProvider::PrepareRename(GetDocument(Params), ReadCursor(Params));
    });
    D.AddRequest("textDocument/rename", [this](const json& Params) {
        KelDocument& Document = GetDocument(Params);
        return KelRenameProvider::Rename(Document, ReadCursor(Params),
                                         KelUtf8::RestoreBytes(KelProtocolJson::ReadString(Params, "newName")));
    });
    D.AddRequest("textDocument/semanticTokens/full",
                 [this](const json& Params) { return KelSemanticTokensProvider::Tokens(GetDocument(Params)); });
    D.AddRequest("textDocument/formatting",
                 [this](const json& Params) { return KelFormattingProvider::Format(GetDocument(Params)); });
    D.AddRequest("textDocument/rangeFormatting", [this](const json& Params) {
        return KelFormattingProvider::FormatRange(GetDocument(Params),
                                                  KelProtocolJson::ReadRange(KelProtocolJson::ReadObject(Params, "range")));
    });
}
