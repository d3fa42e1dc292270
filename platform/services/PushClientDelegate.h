#pragma once
// What the push client reports. Reports arrive on the client's own thread, one at a time and in
// order, and never after the client has been destroyed.

#include <string>

namespace quelto {

class PushClientDelegate {
public:
    virtual ~PushClientDelegate() = default;
    // The service gave this client its identifier, which the app registers with its API server.
    virtual void pushClientDidRegister(const std::string& clientID) = 0;
    // A payload arrived; its bytes are taken with PushClient::takePayload(payloadID) during this
    // call, and held with the others the same read brings. False when they cannot be held: the
    // client then acknowledges nothing more.
    virtual bool pushClientDidReceivePayload(const std::string& payloadID) = 0;
    // The read that brought the payloads reported since the last call has ended. True once they
    // are all kept where a kill cannot lose them: only then does the client acknowledge them to
    // the service, which otherwise delivers them again to a later connection.
    virtual bool pushClientDidReadPayloads() = 0;
    // A message this client sent upstream was delivered (logged only).
    virtual void pushClientDidSendMessage(const std::string& messageID, int result) = 0;
    // The connection failed or was lost; the client stays until its owner stops it.
    virtual void pushClientDidFail(const std::string& error) = 0;
};

}  // namespace quelto
