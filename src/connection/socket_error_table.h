// Maps the C library's socket failures onto the client's socket error codes.
#pragma once

namespace nw {

// The error code for an errno value (10107, "System call failure", for values
// with no closer code).
int SocketErrorCodeFromErrno(int err);

// The error code for a getaddrinfo result (err is errno, used for EAI_SYSTEM).
int SocketErrorCodeFromResolver(int result, int err);

}  // namespace nw
