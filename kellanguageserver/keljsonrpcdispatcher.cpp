/*
 * Takes parsed JSON-RPC messages, checks their form, and passes them to the handler registered for
 * their method, writing results and errors back through the message writer. Handle tells requests
 * from notifications by the presence of an id. The server's state then decides what is let
 * through: initialize opens the way for other requests, shutdown closes it again, and exit is
 * taken in every state.
 */
#include "keljsonrpcdispatcher.h"

#include "kelmessagewriter.h"
#include "kelrpcerror.h"

#include <nlohmann/json.hpp>

#include <new>

using nlohmann::json;

KelJsonRpcDispatcher::KelJsonRpcDispatcher(KelMessageWriter& Writer, KelLog Log)
    : m_Writer(Writer), m_Log(std::move(Log))
{
}

// Registering a method again replaces its earlier handler.
void KelJsonRpcDispatcher::AddRequest(const std::string& sMethod, KelRequestHandler Handler)
{
    m_Requests[sMethod] = std::move(Handler);
}

void KelJsonRpcDispatcher::AddNotification(const std::string& sMethod, KelNotificationHandler Handler)
{
    m_Notifications[sMethod] = std::move(Handler);
}

void KelJsonRpcDispatcher::Log(const std::string& sLine) const
{
    if (m_Log)
        m_Log(sLine);
}

void KelJsonRpcDispatcher::Reply(const json& Id, json Result)
{
    ++m_iReplies;
    m_Writer.Write({{"jsonrpc", "2.0"}, {"id", Id}, {"result", std::move(Result)}});
}

void KelJsonRpcDispatcher::ReplyError(const json& Id, int iCode, const std::string& sMessage)
{
    ++m_iReplies;
    m_Writer.Write({{"jsonrpc", "2.0"}, {"id", Id}, {"error", {{"code", iCode}, {"message", sMessage}}}});
}

void KelJsonRpcDispatcher::ReplyParseError(const std::string& sWhy)
{
    // The null id stands for a request whose id could not be read.
    ReplyParseError(sWhy, nullptr);
}

void KelJsonRpcDispatcher::ReplyParseError(const std::string& sWhy, const json& Id)
{
    Log("a message that is not JSON: " + sWhy);
    ReplyError(Id, KelRpcError::m_ciParseError, "parse error: " + sWhy);
}

void KelJsonRpcDispatcher::ReplyTooLarge(const json& Id, const std::string& sWhy)
{
    Log("a message too large: " + sWhy);
    ReplyError(Id, KelRpcError::m_ciInvalidRequest, "invalid request: " + sWhy);
}

void KelJsonRpcDispatcher::Notify(const std::string& sMethod, json Params)
{
    m_Writer.Write({{"jsonrpc", "2.0"}, {"method", sMethod}, {"params", std::move(Params)}});
}

// The checks run from the outer form inwards, and the first that fails decides the answer. An
// error found before the id is known to be valid is sent with a null id.
void KelJsonRpcDispatcher::Handle(const json& Message)
{
    if (!Message.is_object())
    {
        ReplyError(nullptr, KelRpcError::m_ciInvalidRequest,
                   Message.is_array() ? "batches of messages are not supported" : "a message must be a JSON object");
        return;
    }
    const auto itId = Message.find("id");
    const bool bHasId = itId != Message.end();
    // A fractional number, a null or an object as id is refused further down, yet bHasId stays
    // true, so such a message is not mistaken for a notification.
    const bool bValidId = bHasId && (itId->is_number_integer() || itId->is_string());
    const json Id = bValidId ? *itId : json(nullptr);
    const auto itMethod = Message.find("method");
    if (itMethod == Message.end())
    {
        // A reply of the client: the server sends no requests that wait for one.
        if (bHasId && (Message.contains("result") || Message.contains("error")))
            return;
        ReplyError(Id, KelRpcError::m_ciInvalidRequest, "the message has no method");
        return;
    }
    if (!itMethod->is_string())
    {
        ReplyError(Id, KelRpcError::m_ciInvalidRequest, "the method must be a string");
        return;
    }
    const auto itVersion = Message.find("jsonrpc");
    if (itVersion == Message.end() || *itVersion != "2.0")
    {
        ReplyError(Id, KelRpcError::m_ciInvalidRequest, "\"jsonrpc\" must be \"2.0\"");
        return;
    }
    if (bHasId && !bValidId)
    {
        ReplyError(nullptr, KelRpcError::m_ciInvalidRequest, "the id must be an integer or a string");
        return;
    }
    // Static, so that the reference below has a null value to bind to when the message has no
    // params.
    static const json s_NoParams;
    const auto itParams = Message.find("params");
    const json& Params = itParams == Message.end() ? s_NoParams : *itParams;
    if (!Params.is_null() && !Params.is_object() && !Params.is_array())
    {
        // Only a request can be answered, so for a notification the fault goes to the log.
        if (bHasId)
            ReplyError(Id, KelRpcError::m_ciInvalidRequest, "\"params\" must be an object or an array");
        else
            Log("a notification whose params are neither object nor array: " + itMethod->get<std::string>());
        return;
    }
    const std::string& sMethod = itMethod->get_ref<const std::string&>();
    if (bHasId)
        HandleRequest(Id, sMethod, Params);
    else
        HandleNotification(sMethod, Params);
}

void KelJsonRpcDispatcher::HandleRequest(const json& Id, const std::string& sMethod, const json& Params)
{
    // Refused and failing requests are counted too.
    ++m_iRequests;
    if (sMethod == "exit")
    {
        // exit is a notification; sent as a request, it still gets its reply.
        Reply(Id, nullptr);
        m_eState = KelState::EXITED;
        return;
    }
    // exit has been dealt with above, so initialize is the only other method that passes here.
    if (m_eState == KelState::WAITING_FOR_INITIALIZE && sMethod != "initialize")
    {
        ReplyError(Id, KelRpcError::m_ciServerNotInitialized, "the server is not initialized: initialize comes first");
        return;
    }
    // Stands before the initialize check, so an initialize after shutdown is told of the shutdown.
    if (m_eState == KelState::SHUT_DOWN)
    {
        ReplyError(Id, KelRpcError::m_ciInvalidRequest, "the server is shutting down: only exit may follow");
        return;
    }
    if (sMethod == "initialize" && m_eState != KelState::WAITING_FOR_INITIALIZE)
    {
        ReplyError(Id, KelRpcError::m_ciInvalidRequest, "initialize may be sent only once");
        return;
    }
    const auto itHandler = m_Requests.find(sMethod);
    if (itHandler == m_Requests.end())
    {
        ReplyError(Id, KelRpcError::m_ciMethodNotFound, "unknown method: " + sMethod);
        return;
    }
    json Result;
    // The try covers only the handler and not the reply, so a failure while writing the result
    // does not lead to a second answer for the same id. The catch clauses are tried in order, so
    // std::exception has to come last to leave the more specific errors their own codes.
    try
    {
        Result = itHandler->second(Params);
    }
    catch (const KelRpcError& Error)
    {
        ReplyError(Id, Error.GetCode(), Error.what());
        return;
    }
    catch (const json::exception& Error)
    {
        // Handlers may read their params without checking them first: the JSON library's exception
        // for a missing key or a wrong type ends up here as an invalid params error.
        ReplyError(Id, KelRpcError::m_ciInvalidParams, std::string("invalid params: ") + Error.what());
        return;
    }
    catch (const std::bad_alloc&)
    {
        ReplyError(Id, KelRpcError::m_ciInternalError, "out of memory");
        return;
    }
    catch (const std::exception& Error)
    {
        ReplyError(Id, KelRpcError::m_ciInternalError, Error.what());
        return;
    }
    Reply(Id, std::move(Result));
    // The state moves on only after the handler has succeeded and the reply is written. An
    // initialize that fails therefore leaves the server waiting, and the client may send it again.
    if (sMethod == "initialize")
        m_eState = KelState::RUNNING;
    else if (sMethod == "shutdown")
    {
        m_eState = KelState::SHUT_DOWN;
        // Kept apart from the state, because exit overwrites that and would lose whether a
        // shutdown came before.
        m_bShutdownReceived = true;
    }
}

void KelJsonRpcDispatcher::HandleNotification(const std::string& sMethod, const json& Params)
{
    if (sMethod == "exit")
    {
        m_eState = KelState::EXITED;
        return;
    }
    // Before initialize, notifications are dropped without a reply, as the sender expects none.
    if (m_eState == KelState::WAITING_FOR_INITIALIZE)
        return;
    const auto itHandler = m_Notifications.find(sMethod);
    if (itHandler == m_Notifications.end())
        return;
    try
    {
        itHandler->second(Params);
    }
    catch (const std::exception& Error)
    {
        // The log is the only place for the error, and catching it here lets the server go on with
        // the next message.
        Log(sMethod + ": " + Error.what());
    }
}
