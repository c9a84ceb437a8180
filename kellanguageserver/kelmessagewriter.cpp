/*
 * Serialises a message and hands header and body to the sink in one call, with the length counted
 * in bytes; after a failed call Write does nothing.
 */
#include "kelmessagewriter.h"

#include <nlohmann/json.hpp>

KelMessageWriter::KelMessageWriter(KelByteSink Sink) : m_Sink(std::move(Sink))
{
}

std::string KelMessageWriter::ToText(const nlohmann::json& Message)
{
    return Message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void KelMessageWriter::Write(const nlohmann::json& Message)
{
    if (!m_bWritable)
        return;
    const std::string sBody = ToText(Message);
    m_Frame.clear();
    m_Frame += "Content-Length: ";
    m_Frame += std::to_string(sBody.size());
    m_Frame += "\r\n\r\n";
    m_Frame += sBody;
    m_bWritable = m_Sink(m_Frame);
    // Keeps the buffer for reuse unless a large message has blown it up.
    if (m_Frame.capacity() > 1024 * 1024)
        std::string().swap(m_Frame);
}
