#ifndef KELCLIENTCAPABILITIES_H
#define KELCLIENTCAPABILITIES_H

#include "keldocumentpositions.h"

#include <nlohmann/json_fwd.hpp>

// What the client said it can do in its initialize request, as far as the
// server's answers depend on it. A client that says nothing gets the
// protocol's plainest forms.
struct KelClientCapabilities
{
    KelPositionEncoding m_eEncoding = KelPositionEncoding::UTF16;
    // The client offered its encodings in the older "offsetEncoding" form.
    bool m_bOffsetEncodingExtension = false;
    bool m_bHoverMarkdown = false;
    bool m_bCompletionSnippets = false;
    bool m_bCompletionMarkdown = false;
    // completionItem/resolve may fill in the documentation.
    bool m_bCompletionResolvesDocumentation = false;
    bool m_bSignatureMarkdown = false;
    bool m_bSignatureLabelOffsets = false;
    bool m_bSignatureActiveParameter = false;
    bool m_bRelatedInformation = false;
    bool m_bHierarchicalSymbols = false;
    bool m_bPrepareRename = false;
    // Code actions may be CodeAction literals (else only commands).
    bool m_bCodeActionLiterals = false;
    // Completion may offer the built-ins that the search of the reference
    // finds for the word typed (KelCompletionProvider). The protocol has no
    // capability for it: it takes a client that filters by filterText and
    // asks again as the user types when the list is incomplete. VS Code
    // does both, and is recognised by its clientInfo name; Neovim 0.7's
    // own completion filters by the inserted text and would drop them, so
    // other clients keep the plain list unless they ask for the search
    // with the initialization option "completionSearch": true.
    bool m_bCompletionSearch = false;

    // Reads the "capabilities" of an initialize request's params; anything
    // missing or of the wrong kind counts as not offered.
    static KelClientCapabilities FromJson(const nlohmann::json& Capabilities);
    // Reads the whole params of an initialize request: its capabilities,
    // the client's name and the initialization options.
    static KelClientCapabilities FromInitializeParams(const nlohmann::json& Params);
};

#endif
