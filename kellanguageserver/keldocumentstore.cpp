/*
 * Holds every document through a unique_ptr in a map keyed by URI, so a reference from Open stays
 * good until that URI is opened again or closed.
 */
#include "keldocumentstore.h"

KelDocument& KelDocumentStore::Open(const std::string& sUri, int iVersion, std::string sText)
{
    // A new URI gets a null entry here, which Find reports like a missing one.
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
    return m_Documents.erase(sUri) != 0;
}
