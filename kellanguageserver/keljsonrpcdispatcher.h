#ifndef KELJSONRPCDISPATCHER_H
#define KELJSONRPCDISPATCHER_H

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

class KelMessageWriter;

// JSON-RPC 2.0 as the language server protocol uses it: checks each
// message, routes requests and notifications to their handlers, answers
// every request exactly once with its id, and keeps the protocol's life
// cycle (initialize, shutdown, exit).
//
// Faults get error replies and never end the server: a body that is not
// JSON gets a parse error (-32700), a frame or a message too large an
// invalid request (-32600), a message that is no valid request an
// invalid request (-32600), an unknown method "method not found" (-32601),
// a request before initialize "server not initialized" (-32002), a request
// after shutdown an invalid request. Unknown notifications, and every
// notification but exit before initialize, are passed over; replies the
// client sends are ignored.
class KelJsonRpcDispatcher
{
public:
    using KelRequestHandler = std::function<nlohmann::json(const nlohmann::json& Params)>;
    using KelNotificationHandler = std::function<void(const nlohmann::json& Params)>;
    using KelLog = std::function<void(const std::string& sLine)>;

    enum class KelState
    {
        WAITING_FOR_INITIALIZE,
        RUNNING,
        SHUT_DOWN,
        EXITED,
    };

    explicit KelJsonRpcDispatcher(KelMessageWriter& Writer, KelLog Log = {});

    void AddRequest(const std::string& sMethod, KelRequestHandler Handler);
    void AddNotification(const std::string& sMethod, KelNotificationHandler Handler);

    // Handles one parsed message.
    void Handle(const nlohmann::json& Message);
    // Answers a body that is not JSON (-32700), with the request's id where
    // it could still be read from the body, else null.
    void ReplyParseError(const std::string& sWhy);
    void ReplyParseError(const std::string& sWhy, const nlohmann::json& Id);
    // Answers a message too large to be taken (invalid request, -32600).
    void ReplyTooLarge(const nlohmann::json& Id, const std::string& sWhy);
    // Sends a notification to the client.
    void Notify(const std::string& sMethod, nlohmann::json Params);

    KelState GetState() const { return m_eState; }
    // After exit (or the end of the input): 0 when shutdown came first.
    int GetExitStatus() const { return m_bShutdownReceived ? 0 : 1; }
    int GetRequestCount() const { return m_iRequests; }
    int GetReplyCount() const { return m_iReplies; }

private:
    void Reply(const nlohmann::json& Id, nlohmann::json Result);
    void ReplyError(const nlohmann::json& Id, int iCode, const std::string& sMessage);
    void HandleRequest(const nlohmann::json& Id, const std::string& sMethod, const nlohmann::json& Params);
    void HandleNotification(const std::string& sMethod, const nlohmann::json& Params);
    void Log(const std::string& sLine) const;

    KelMessageWriter& m_Writer;
    KelLog m_Log;
    std::map<std::string, KelRequestHandler, std::less<>> m_Requests;
    std::map<std::string, KelNotificationHandler, std::less<>> m_Notifications;
    KelState m_eState = KelState::WAITING_FOR_INITIALIZE;
    bool m_bShutdownReceived = false;
    int m_iRequests = 0;
    int m_iReplies = 0;
};

#endif
