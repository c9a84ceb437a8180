#include "kellanguageserver.h"

#include "kelcodeactionprovider.h"
#include "kelcompletionprovider.h"
#include "keldiagnosticsprovider.h"
#include "keldocumentsymbolprovider.h"
#include "kelfoldingrangeprovider.h"
#include "kelformattingprovider.h"
#include "kelhoverprovider.h"
#include "kelinlayhintprovider.h"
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
// Changes come as the stretches that changed: a keystroke is a small
// message, not the whole text again (which a burst of edits of a large
// script would have to send, and the server parse, each time). Whole
// texts are taken too.
constexpr int s_iSyncIncremental = 2;

KelPosition ReadCursor(const json& Params)
{
    return KelProtocolJson::ReadPosition(KelProtocolJson::ReadObject(Params, "position"));
}

// A document's text as the client sent it, with any raw bytes back.
std::string ReadText(const json& Parent)
{
    return KelUtf8::RestoreBytes(KelProtocolJson::ReadString(Parent, "text"));
}

// A version that is missing or no integer, such as null, counts as 0 instead of failing the whole
// notification.
int ReadVersion(const json& TextDocument)
{
    const auto it = TextDocument.find("version");
    return it != TextDocument.end() && it->is_number_integer() ? KelProtocolJson::ReadInteger(TextDocument, "version")
                                                                : 0;
}
}

KelLanguageServer::KelLanguageServer(KelMessageReader::KelByteSource Source, KelMessageWriter::KelByteSink Sink,
                                     KelJsonRpcDispatcher::KelLog Log, KelPendingInput PendingInput)
    : m_Reader(std::move(Source)), m_Writer(std::move(Sink)), m_Log(std::move(Log)), m_Dispatcher(m_Writer, m_Log),
      m_PendingInput(std::move(PendingInput))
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
            // Before waiting for input, the documents changed so far are
            // compiled; while messages are waiting, they are read first.
            if (!m_StaleUris.empty() && !m_Reader.HasBufferedFrame() && !(m_PendingInput && m_PendingInput()))
                CompileStale();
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
        const size_t uiBodySize = sBody.size();
        try
        {
            HandleBody(sBody);
        }
        catch (const std::exception& Error)
        {
            Log(std::string("a message could not be handled: ") + Error.what());
        }
        // A very large message's memory goes back to the system once it is
        // handled (its parsed copies are gone by now); smaller ones keep
        // theirs for the next change, which saves faulting it in again.
        if (uiBodySize > 16 * 1024 * 1024)
        {
            std::string().swap(sBody);
            KelDocumentStore::GiveBackMemory();
        }
    }
    // The input ended, maybe right after edits (input from a file is
    // always ready, so they waited for more): they still get their
    // diagnostics.
    if (m_Dispatcher.GetState() != KelJsonRpcDispatcher::KelState::EXITED)
        CompileStale();
    return m_Dispatcher.GetExitStatus();
}

void KelLanguageServer::Log(const std::string& sLine) const
{
    if (m_Log)
        m_Log(sLine);
}

void KelLanguageServer::HandleBody(std::string& rsBody)
{
    const std::string& sBody = rsBody;
    json Message;
    std::string sTooLarge;
    if (m_Reader.GetTooLargeLength() != 0)
    {
        // Only the start of its body was read: the id, if it stands there.
        json Id;
        if (!KelMessageParser::FindId(sBody, Id))
            Id = nullptr;
        m_Dispatcher.ReplyTooLarge(Id, "the message has " + std::to_string(m_Reader.GetTooLargeLength()) +
                                           " bytes, more than the " +
                                           std::to_string(KelMessageReader::m_ciMaxFrameSize) + " a message may have");
        return;
    }
    if (KelMessageParser::Parse(sBody, Message, &sTooLarge))
    {
        // A document's text is in the message now: its frame need not stay
        // beside it while the document is compiled.
        if (rsBody.size() > 1024 * 1024)
            std::string().swap(rsBody);
        m_Dispatcher.Handle(Message);
        return;
    }
    if (!sTooLarge.empty())
    {
        json Id;
        if (!KelMessageParser::FindId(sBody, Id))
            Id = nullptr;
        m_Dispatcher.ReplyTooLarge(Id, sTooLarge);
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
    json Id;
    if (!KelMessageParser::FindId(Body, Id))
        Id = nullptr;
    m_Dispatcher.ReplyParseError("the body is not a JSON text", Id);
    // The next frame may still start inside it.
    if (uiWholeHeader != std::string_view::npos)
        m_Reader.Unread(Body.substr(uiWholeHeader));
}

json KelLanguageServer::Initialize(const json& Params)
{
    if (!Params.is_object())
        throw KelRpcError(KelRpcError::m_ciInvalidParams, "initialize needs its params object");
    m_Client = KelClientCapabilities::FromInitializeParams(Params);
    m_Documents.SetEncoding(m_Client.m_eEncoding);
    const char* pEncoding = m_Client.m_eEncoding == KelPositionEncoding::UTF8 ? "utf-8" : "utf-16";

    json Rename = m_Client.m_bPrepareRename ? json{{"prepareProvider", true}} : json(true);
    json Capabilities = {
        {"positionEncoding", pEncoding},
        {"textDocumentSync", {{"openClose", true}, {"change", s_iSyncIncremental}, {"save", {{"includeText", false}}}}},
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
        {"inlayHintProvider", true},
        {"foldingRangeProvider", true},
    };
    // Quick fixes go only to a client that takes code actions as such.
    if (m_Client.m_bCodeActionLiterals)
        Capabilities["codeActionProvider"] = {{"codeActionKinds", {"quickfix"}}};
    json Result = {{"capabilities", std::move(Capabilities)},
                   {"serverInfo", {{"name", "KelLanguageServer"}, {"version", KEL_VERSION}}}};
    if (m_Client.m_bOffsetEncodingExtension)
        Result["offsetEncoding"] = pEncoding;
    return Result;
}

KelDocument& KelLanguageServer::FindOpen(const json& Params)
{
    const std::string sUri = KelProtocolJson::ReadUri(Params);
    KelDocument* pDocument = m_Documents.Find(sUri);
    if (!pDocument)
        throw KelRpcError(KelRpcError::m_ciInvalidParams, "the document is not open: " + sUri);
    return *pDocument;
}

KelDocument& KelLanguageServer::GetDocument(const json& Params)
{
    KelDocument& Document = FindOpen(Params);
    CompileIfStale(Document);
    return Document;
}

bool KelLanguageServer::CompileIfStale(KelDocument& Document)
{
    if (m_StaleUris.erase(Document.GetUri()) == 0)
        return false;
    Document.Compile();
    Publish(Document);
    return true;
}

void KelLanguageServer::CompileStale()
{
    // Each is taken off the list before its compile: one that fails (out
    // of memory) is not tried again and again.
    while (!m_StaleUris.empty())
    {
        const std::string sUri = *m_StaleUris.begin();
        m_StaleUris.erase(m_StaleUris.begin());
        if (KelDocument* pDocument = m_Documents.Find(sUri))
        {
            try
            {
                pDocument->Compile();
                Publish(*pDocument);
            }
            catch (const std::exception& Error)
            {
                Log(std::string("a document could not be compiled: ") + Error.what());
            }
        }
    }
}

void KelLanguageServer::Publish(const KelDocument& Document)
{
    m_Dispatcher.Notify("textDocument/publishDiagnostics", KelDiagnosticsProvider::Publish(Document, m_Client));
}

void KelLanguageServer::AddHandlers()
{
    KelJsonRpcDispatcher& D = m_Dispatcher;
    D.AddRequest("initialize", [this](const json& Params) { return Initialize(Params); });
    // The last edits get their diagnostics before the server stops.
    D.AddRequest("shutdown", [this](const json&) {
        CompileStale();
        return json(nullptr);
    });

    D.AddNotification("textDocument/didOpen", [this](const json& Params) {
        const json& TextDocument = KelProtocolJson::ReadObject(Params, "textDocument");
        const std::string& sUri = KelProtocolJson::ReadString(TextDocument, "uri");
        m_StaleUris.erase(sUri);
        Publish(m_Documents.Open(sUri, ReadVersion(TextDocument), ReadText(TextDocument)));
    });
    D.AddNotification("textDocument/didChange", [this](const json& Params) {
        KelDocument& Document = FindOpen(Params);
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
        // Compiled once no message waits (or a request needs it).
        m_StaleUris.insert(Document.GetUri());
        for (KelChange& Change : Changes)
        {
            if (Change.m_bRange)
                Document.ReplaceRange(Change.m_Range, Change.m_sText);
            else
                Document.ReplaceText(std::move(Change.m_sText));
        }
        Document.SetVersion(iVersion);
    });
    D.AddNotification("textDocument/didSave", [this](const json& Params) {
        KelDocument& Document = FindOpen(Params);
        if (!CompileIfStale(Document))
            Publish(Document);
    });
    D.AddNotification("textDocument/didClose", [this](const json& Params) {
        const std::string sUri = KelProtocolJson::ReadUri(Params);
        m_StaleUris.erase(sUri);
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
    D.AddRequest("textDocument/codeAction", [this](const json& Params) {
        return KelCodeActionProvider::CodeActions(GetDocument(Params), Params, m_Client);
    });
    D.AddRequest("textDocument/inlayHint", [this](const json& Params) {
        return KelInlayHintProvider::Hints(GetDocument(Params),
                                           KelProtocolJson::ReadRange(KelProtocolJson::ReadObject(Params, "range")));
    });
    D.AddRequest("textDocument/foldingRange",
                 [this](const json& Params) { return KelFoldingRangeProvider::Ranges(GetDocument(Params)); });
    D.AddRequest("textDocument/semanticTokens/full",
                 [this](const json& Params) { return KelSemanticTokensProvider::Tokens(GetDocument(Params)); });
    D.AddRequest("textDocument/formatting",
                 [this](const json& Params) { return KelFormattingProvider::Format(GetDocument(Params)); });
    D.AddRequest("textDocument/rangeFormatting", [this](const json& Params) {
        return KelFormattingProvider::FormatRange(GetDocument(Params),
                                                  KelProtocolJson::ReadRange(KelProtocolJson::ReadObject(Params, "range")));
    });
}
