// Blocking IPv4 TCP helpers shared by the display session, the audio
// sessions, the POS connection and the name lookup. Errors are results, never
// exceptions. Sends never raise SIGPIPE.
#pragma once

#include <cstdint>
#include <string>

namespace nw {

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;
constexpr uint32_t kResolveFailed = 0xFFFFFFFFu;

// The text as a dotted IPv4 address when it parses as one (no lookup is made),
// else the first address a host-name lookup returns; network byte order.
// kResolveFailed when neither works.
uint32_t ResolveHost(const std::string &host);

// How long a send may wait for a peer that takes nothing.
constexpr int kSendTimeoutMs = 5000;

// Connects a blocking stream socket to the address and port (both in network
// byte order), waiting at most timeoutMs for the connection to be made; it
// counts as made only when the socket reports no error. Returns the socket, or
// kNoSocket (last error 10060 when the wait ran out). Its sends wait at most
// kSendTimeoutMs.
SocketHandle ConnectWithTimeout(uint32_t address, uint16_t port, int timeoutMs = 5000);

// The longest a send on the socket waits for room; false when it cannot be set.
bool SetSendTimeout(SocketHandle s, int timeoutMs);

// Sends every byte; returns length, or -1 when a send fails, sends nothing,
// or waits past the socket's send timeout (last error 10060).
int SendAll(SocketHandle s, const void *bytes, int length);

// Every later receive on the socket fails (-1) when nothing arrives for
// timeoutMs; 0 lifts the limit. False when the system refused it.
bool SetReceiveTimeout(SocketHandle s, int timeoutMs);

// Receives exactly length bytes; returns length, fewer when the peer closed
// first (the buffer keeps what arrived), -1 when a receive fails.
int ReceiveExactly(SocketHandle s, void *buffer, int length);

// Receives exactly firstLength bytes into first and then secondLength bytes
// into second, each receive taking as much of both as has arrived. Returns the
// bytes received in all: fewer when the peer closed first or a receive failed,
// which *failed tells (the buffers keep what arrived).
int ReceiveExactlyInto(SocketHandle s, void *first, int firstLength, void *second, int secondLength,
                       bool *failed);

// A sign byte and a magnitude byte: sign 0 gives +magnitude, 1 gives
// -magnitude, any other sign gives 1. A failed or short receive gives -99999.
// Each call writes "recvNumber <sign> <magnitude>" to stderr.
int recvNumber(SocketHandle s);
// The same number from a pair already received (received: how many of the
// two bytes arrived, -1 for a failed receive), with the same diagnostic line.
int NumberFromPair(const unsigned char pair[2], int received);

// A NUL-terminated string into a field of width bytes. Returns 1 when the NUL
// arrived before the field filled, else 0 (the stored text is cut to
// width - 1 characters). A longer string is still read to its NUL, up to
// 4096 bytes (or width, when larger), and the excess dropped, so the next
// field starts where it should. A failed receive leaves the empty text and 0.
int ReceiveString(SocketHandle s, char *buffer, int width);

// The last socket error of this thread as a table code (0 = no error).
int LastSocketError();
void SetLastSocketError(int code);

// "<prefix>: <table text> (<code>)" for the last socket error of this thread.
std::string SocketErrorText(const std::string &prefix);
// The table text of one code ("unknown error" for codes not in the table).
const char *SocketErrorTableText(int code);

// Shuts down the sending direction, takes what the peer still sends (one
// receive of up to 1024 bytes, waiting at most 2 s for it), and closes the
// socket, which is closed even when an earlier step failed. True when every
// step succeeded (a peer that sends nothing and keeps the connection open
// within the 2 s gives false).
bool CloseSocketGracefully(SocketHandle s);

}  // namespace nw
