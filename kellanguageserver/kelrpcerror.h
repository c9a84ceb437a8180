#ifndef KELRPCERROR_H
#define KELRPCERROR_H

#include <stdexcept>
#include <string>

// An error reply to a request: thrown by a request's handler, answered by
// the dispatcher with this code and message.
class KelRpcError : public std::runtime_error
{
public:
    // JSON-RPC's codes and the language server protocol's own.
    static constexpr int m_ciParseError = -32700;
    static constexpr int m_ciInvalidRequest = -32600;
    static constexpr int m_ciMethodNotFound = -32601;
    static constexpr int m_ciInvalidParams = -32602;
    static constexpr int m_ciInternalError = -32603;
    static constexpr int m_ciServerNotInitialized = -32002;
    static constexpr int m_ciRequestFailed = -32803;

    KelRpcError(int iCode, const std::string& sMessage) : std::runtime_error(sMessage), m_iCode(iCode) {}
    int GetCode() const { return m_iCode; }

private:
    int m_iCode;
};

#endif
