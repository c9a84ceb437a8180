#ifndef KELDOCUMENT_H
#define KELDOCUMENT_H

#include "kelcompileoutput.h"
#include "keldocumentpositions.h"
#include "kelscriptcompiler.h"

#include <memory>
#include <string>
#include <string_view>

// One script open in the client: its text, compiled in memory whenever it
// changes, with the symbols and tokens of that compile.
class KelDocument
{
public:
    // The largest document compiled: 16 MiB (a script of a million
    // statements has that size; kelc compiles scripts of up to 64 MiB). A
    // larger one is kept, but not compiled: its compile holds one
    // diagnostic that says so, and nothing else.
    static constexpr size_t m_ciMaxCompiledSize = 16u << 20;

    KelDocument(std::string sUri, int iVersion, std::string sText, KelPositionEncoding eEncoding);
    KelDocument(const KelDocument&) = delete;
    KelDocument& operator=(const KelDocument&) = delete;

    // Replaces the whole text and compiles it.
    void SetText(std::string sText, int iVersion);
    // Replace the whole text or a stretch of it without a compile: call
    // Compile() when all changes of a notification are in.
    void ReplaceText(std::string sText);
    void ReplaceRange(const KelRange& Range, std::string_view NewText);
    void SetVersion(int iVersion) { m_iVersion = iVersion; }
    void Compile();

    const std::string& GetUri() const { return m_sUri; }
    int GetVersion() const { return m_iVersion; }
    const std::string& GetText() const { return m_sText; }
    KelPositionEncoding GetEncoding() const { return m_eEncoding; }
    const KelCompileOutput& GetCompile() const { return m_Compile; }
    const KelScriptSymbols& GetSymbols() const { return m_Compile.m_Symbols; }
    const KelDocumentPositions& GetPositions() const { return *m_pPositions; }

    uint32_t ToOffset(const KelPosition& Position) const;
    KelRange ToRange(const KelSourceRange& Range) const;
    KelRange ToRange(uint32_t uiBegin, uint32_t uiEnd) const;
    std::string_view GetText(const KelSourceRange& Range) const;

    // The token at a cursor: the one that holds the byte at uiOffset, or
    // else a name, number or keyword that ends right there (a cursor just
    // after a word). Null when there is none.
    const KelScriptToken* FindToken(uint32_t uiOffset) const;
    // The comment or string a cursor at uiOffset stands inside; null when
    // it stands in neither.
    const KelScriptToken* FindCommentOrString(uint32_t uiOffset) const;
    // The index of the token that starts at or after uiOffset.
    size_t FindFirstTokenFrom(uint32_t uiOffset) const;

    // The name the compile gives the script: the file name of the URI.
    static std::string GetSourceName(std::string_view Uri);

private:
    void IndexLines();

    std::string m_sUri;
    std::string m_sSourceName;
    int m_iVersion = 0;
    std::string m_sText;
    KelPositionEncoding m_eEncoding;
    std::unique_ptr<KelDocumentPositions> m_pPositions;
    KelCompileOutput m_Compile;
    // The document's compiler, kept from one version to the next for its
    // memory.
    std::unique_ptr<KelScriptCompiler> m_pCompiler;
};

#endif
