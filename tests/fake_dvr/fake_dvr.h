// A scripted fake DVR on 127.0.0.1. It listens on an ephemeral port, serves
// every accepted connection on a thread of its own by running a script of
// steps (send these bytes, expect that many bytes, compare, call a function),
// and records every byte the client sends, labelled by the step that read it.
//
// Extending it: a later protocol (commands, playback, audio, POS) adds steps
// with Script::send / expect / expectBytes / call, or builds whole step
// sequences in a helper like HandshakeScript (dvr_profile.h). For example,
// a command test appends to the handshake
//     script.send(EncodeFrame(frame, ctx)).expect("seek", 17).expectBytes("ack", {'c'});
// and checks log.segment("seek") afterwards; a step that must react to what
// the client sent reads it itself in a call step (Peer::receive). Several
// connections (video, audio, POS) get their own scripts from the factory by
// connection index.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nwtest {

using Bytes = std::vector<uint8_t>;

// What one connection's client sent, and what went wrong on the server side.
struct ConnectionLog {
    struct Segment {
        std::string label;
        Bytes bytes;
    };
    std::vector<Segment> segments;  // in the order they were read
    Bytes all;                      // every byte the client sent, in order
    std::vector<std::string> failures;
    bool scriptDone = false;    // every step ran
    bool clientClosed = false;  // the client closed its side (seen by a read)

    // The bytes of the first segment with this label (empty when none).
    Bytes segment(const std::string &label) const;
    bool hasSegment(const std::string &label) const;
    // Every segment with this label, in order.
    std::vector<Bytes> segmentsNamed(const std::string &label) const;
};

// The server side of one accepted connection, handed to script steps.
class Peer {
public:
    Peer(int fd, std::atomic<bool> &stopping, std::mutex &logMutex, ConnectionLog &log);
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    bool send(const Bytes &bytes);
    bool send(const void *data, size_t n);
    // Reads exactly n bytes (waiting at most timeoutMs in all), records them
    // under the label and returns them; false when the client closed or the
    // wait ran out (what arrived is still recorded).
    bool receive(const std::string &label, size_t n, Bytes &out, int timeoutMs = 5000);
    // Reads one byte; -1 when none arrived.
    int receiveByte(const std::string &label, int timeoutMs = 5000);
    // Reads a NUL-terminated text (at most maxLength bytes).
    bool receiveText(const std::string &label, std::string &out, size_t maxLength = 4096,
                     int timeoutMs = 5000);
    // Reads and records until the client closes or the wait runs out.
    void drain(const std::string &label, int timeoutMs);
    void fail(const std::string &why);
    // Shuts the connection down (both directions) without closing the socket.
    void shutdownBoth();
    // Ends the stream to the client; what it still sends is recorded.
    void shutdownSending();
    // Closes the connection with a reset, so the client's next receive fails.
    void reset();
    // Whether the client has sent a byte within the wait (the byte stays unread).
    bool clientSendsWithin(int timeoutMs);

    int fd() const { return fd_; }
    bool stopping() const { return stopping_.load(); }

private:
    void record(const std::string &label, const uint8_t *p, size_t n, bool append = false);
    size_t readSome(uint8_t *p, size_t n, int timeoutMs, bool &closed);

    int fd_;
    std::atomic<bool> &stopping_;
    std::mutex &logMutex_;
    ConnectionLog &log_;
};

// A list of steps run in order against one connection. A step returns false
// to end the script there (the failure is in the log).
class Script {
public:
    using StepFunction = std::function<bool(Peer &)>;

    Script &send(Bytes bytes);
    Script &send(const std::string &text);  // the text without a NUL
    Script &expect(const std::string &label, size_t n);
    Script &expectBytes(const std::string &label, Bytes exact);
    Script &call(StepFunction step);
    Script &pause(int milliseconds);
    // Waits for the client to close, recording what it still sends.
    Script &drain(const std::string &label, int timeoutMs = 5000);
    // Ends the stream to the client (it sees the connection closed); the
    // fake still records what the client sends until it closes.
    Script &closeConnection();
    Script &resetConnection();
    Script &append(const Script &other);

    const std::vector<StepFunction> &steps() const { return steps_; }
    bool empty() const { return steps_.empty(); }

private:
    std::vector<StepFunction> steps_;
};

class FakeDvr {
public:
    using ScriptFactory = std::function<Script(int connectionIndex)>;

    // Every connection gets the script that the factory builds for its index
    // (0 for the first accepted connection). After the last step the
    // connection is drained until the client closes it, then closed.
    explicit FakeDvr(ScriptFactory factory);
    explicit FakeDvr(Script script);
    ~FakeDvr();
    FakeDvr(const FakeDvr &) = delete;
    FakeDvr &operator=(const FakeDvr &) = delete;

    uint16_t port() const { return port_; }
    static std::string host() { return "127.0.0.1"; }

    // Waits until connection i has finished (script and drain), at most timeoutMs.
    bool waitFinished(int connection, int timeoutMs = 10000);
    int connectionCount() const;
    ConnectionLog log(int connection = 0) const;

private:
    struct Connection;
    void acceptLoop();
    void serve(Connection *c);

    ScriptFactory factory_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// Little-endian field builders for scripts.
Bytes LE32(int32_t v);
Bytes LE64(double v);
Bytes Cat(std::initializer_list<Bytes> parts);
Bytes TextZ(const std::string &s);  // the text and its NUL

}  // namespace nwtest
