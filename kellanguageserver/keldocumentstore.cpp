/*
 * Owns the open documents and hands out plain references and pointers to them, which last until
 * the document is closed or opened again.
 */
#include "keldocumentstore.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

KelDocument& KelDocumentStore::Open(const std::string& sUri, int iVersion, std::string sText)
{
    std::unique_ptr<KelDocument>& pDocument = m_Documents[sUri];
    // The old compile goes before the new one is made.
    pDocument.reset();
    pDocument = std::make_unique<KelDocument>(sUri, iVersion, std::move(sText), m_eEncoding);
    return *pDocument;
}

KelDocument* KelDocumentStore::Find(const std::string& sUri)
{
    const auto it = m_Documents.find(sUri);
    return it == m_Documents.end() ? nullptr : it->second.get();
}

bool KelDocumentStore::Close(const std::string& sUri)
{
    const auto it = m_Documents.find(sUri);
    if (it == m_Documents.end())
        return false;
    // The size has to be read before the erase, which destroys the document.
    m_uiClosedBytes += it->second->GetText().size();
    m_Documents.erase(it);
    if (m_uiClosedBytes >= 1024 * 1024 || m_Documents.empty())
    {
        // Starting again from zero spaces the trims out, so that closing many small documents does
        // not trim the heap each time.
        m_uiClosedBytes = 0;
        GiveBackMemory();
    }
    return true;
}

void KelDocumentStore::GiveBackMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
