#ifndef KELDOCUMENTSTORE_H
#define KELDOCUMENTSTORE_H

#include "keldocument.h"

#include <map>
#include <memory>
#include <string>

// The documents the client has open, by URI.
class KelDocumentStore
{
public:
    explicit KelDocumentStore(KelPositionEncoding eEncoding = KelPositionEncoding::UTF16) : m_eEncoding(eEncoding) {}

    void SetEncoding(KelPositionEncoding eEncoding) { m_eEncoding = eEncoding; }
    KelPositionEncoding GetEncoding() const { return m_eEncoding; }

    // Opens (or opens again) a document and compiles it.
    KelDocument& Open(const std::string& sUri, int iVersion, std::string sText);
    // Null when the document is not open.
    KelDocument* Find(const std::string& sUri);
    // False when it was not open. The memory of closed documents goes back
    // to the system (with glibc, whose heap keeps it otherwise) once a
    // megabyte of text has been closed, or the last document.
    bool Close(const std::string& sUri);
    size_t GetCount() const { return m_Documents.size(); }

    // Returns the heap's free memory to the system where the heap keeps it.
    static void GiveBackMemory();

private:
    KelPositionEncoding m_eEncoding;
    std::map<std::string, std::unique_ptr<KelDocument>> m_Documents;
    size_t m_uiClosedBytes = 0; // of text closed since memory was last given back
};

#endif
