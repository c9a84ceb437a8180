#ifndef KELMESSAGEWRITER_H
#define KELMESSAGEWRITER_H

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <string>
#include <string_view>

// Writes messages to the language client: each one a "Content-Length: N"
// header, an empty line and N bytes of JSON. Text that is not valid UTF-8
// goes out with U+FFFD in place of its faulty bytes, so no message can fail.
class KelMessageWriter
{
public:
    // Writes all the bytes, or gives up; false once the client cannot be
    // written to any more.
    using KelByteSink = std::function<bool(std::string_view Bytes)>;

    explicit KelMessageWriter(KelByteSink Sink);

    void Write(const nlohmann::json& Message);
    // False once a write failed; nothing more is written then.
    bool IsWritable() const { return m_bWritable; }

    // The JSON text of a message, as Write sends it.
    static std::string ToText(const nlohmann::json& Message);

private:
    KelByteSink m_Sink;
    std::string m_Frame;
    bool m_bWritable = true;
};

#endif
