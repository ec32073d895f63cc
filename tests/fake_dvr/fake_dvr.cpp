/*
 * Serves scripted connections on a loopback socket and logs what each client sends. One thread
 * accepts; each connection then gets its own thread, which builds a script from the factory, runs
 * its steps against a Peer until one returns false, and closes the socket. Steps are stored
 * closures, so building a Script does no I/O. A single mutex guards the connection list, the logs
 * and the finished flags, while the atomic stopping_ flag is polled by the loops so that the
 * destructor can join every thread. A test normally calls waitFinished and then reads a copy of
 * the log.
 */
#include "fake_dvr/fake_dvr.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace nwtest {

namespace {

using Clock = std::chrono::steady_clock;

// The cast drops fractions, so less than one whole millisecond counts as 0, which callers treat as
// expired.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// Gives empty bytes both for a missing label and for a read that got nothing, since receive
// records an empty segment too; hasSegment tells the two apart.
Bytes ConnectionLog::segment(const std::string &label) const {
    for (const auto &s : segments)
        if (s.label == label) return s.bytes;
    return {};
}

bool ConnectionLog::hasSegment(const std::string &label) const {
    for (const auto &s : segments)
        if (s.label == label) return true;
    return false;
}

std::vector<Bytes> ConnectionLog::segmentsNamed(const std::string &label) const {
    std::vector<Bytes> out;
    for (const auto &s : segments)
        if (s.label == label) out.push_back(s.bytes);
    return out;
}

// The Peer borrows everything it is given and has no destructor that closes fd; serve closes it
// unless reset already has.
Peer::Peer(int fd, std::atomic<bool> &stopping, std::mutex &logMutex, ConnectionLog &log)
    : fd_(fd), stopping_(stopping), logMutex_(logMutex), log_(log) {}

bool Peer::send(const Bytes &bytes) { return send(bytes.data(), bytes.size()); }

bool Peer::send(const void *data, size_t n) {
    if (fd_ < 0) return false;
    const auto *p = static_cast<const uint8_t *>(data);
    while (n > 0) {
        // The kernel may take only part of the data, hence the loop. Without MSG_NOSIGNAL, writing
        // to a connection the client has closed would raise SIGPIPE and by default end the whole
        // test process.
        ssize_t k = ::send(fd_, p, n, MSG_NOSIGNAL);
        if (k <= 0) {
            if (k < 0 && errno == EINTR) continue;
            fail("send failed");
            return false;
        }
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// Takes logMutex_ itself, so a caller must not already hold it: the mutex is not recursive.
void Peer::record(const std::string &label, const uint8_t *p, size_t n, bool append) {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.all.insert(log_.all.end(), p, p + n);
    // Only the last segment can grow. Two drained chunks of 4096 and 904 bytes become one segment
    // of 5000, but a segment with another label in between starts a new one.
    if (append && !log_.segments.empty() && log_.segments.back().label == label) {
        auto &b = log_.segments.back().bytes;
        b.insert(b.end(), p, p + n);
        return;
    }
    log_.segments.push_back({label, Bytes(p, p + n)});
}

// Returns the number of bytes read, which is below n on timeout, stop or close. It records nothing
// but clientClosed; the callers log the bytes under their label.
size_t Peer::readSome(uint8_t *p, size_t n, int timeoutMs, bool &closed) {
    size_t got = 0;
    closed = false;
    if (fd_ < 0) return 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < n) {
        if (stopping_.load()) break;
        pollfd pfd{fd_, POLLIN, 0};
        int left = MillisecondsLeft(deadline);
        // A timeout of 0 ends here before any poll, even when data is already waiting.
        if (left == 0) break;
        // Waiting in slices of at most 50 ms lets the loop notice stopping_ soon, however long the
        // caller's timeout is.
        int r = ::poll(&pfd, 1, left < 50 ? left : 50);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        ssize_t k = ::recv(fd_, p + got, n - got, 0);
        if (k < 0 && errno == EINTR) continue;
        // The requested size is above zero here, so 0 means an orderly close; errors such as a
        // reset are treated the same way.
        if (k <= 0) {
            closed = true;
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.clientClosed = true;
            break;
        }
        got += static_cast<size_t>(k);
    }
    return got;
}

bool Peer::receive(const std::string &label, size_t n, Bytes &out, int timeoutMs) {
    out.assign(n, 0);
    bool closed = false;
    size_t got = readSome(out.data(), n, timeoutMs, closed);
    // Recorded before the length check, so a short read still shows up in the log: with 17 bytes
    // wanted and 5 received, the segment holds those 5 and out shrinks to match.
    record(label, out.data(), got);
    if (got < n) {
        out.resize(got);
        fail("\"" + label + "\": expected " + std::to_string(n) + " bytes, got " + std::to_string(got) +
             (closed ? " (client closed)" : " (timed out)"));
        return false;
    }
    return true;
}

int Peer::receiveByte(const std::string &label, int timeoutMs) {
    Bytes b;
    if (!receive(label, 1, b, timeoutMs)) return -1;
    // The byte is unsigned, so results are 0 to 255 and cannot be mistaken for -1.
    return b[0];
}

// Reads one byte at a time so that nothing after the NUL is consumed and the next step finds it.
// The NUL counts towards maxLength: with 4, "abc" fits and "abcd" fails.
bool Peer::receiveText(const std::string &label, std::string &out, size_t maxLength, int timeoutMs) {
    out.clear();
    Bytes all;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (all.size() < maxLength) {
        uint8_t c = 0;
        bool closed = false;
        // Each byte gets only what remains of the one deadline, so a slow client cannot stretch
        // the total wait.
        if (readSome(&c, 1, MillisecondsLeft(deadline), closed) != 1) {
            record(label, all.data(), all.size());
            fail("\"" + label + "\": text cut short");
            return false;
        }
        all.push_back(c);
        if (c == 0) {
            record(label, all.data(), all.size());
            // The log keeps the NUL, but the returned text leaves it out.
            out.assign(all.begin(), all.end() - 1);
            return true;
        }
    }
    record(label, all.data(), all.size());
    fail("\"" + label + "\": text too long");
    return false;
}

// Running out of time is not a failure here; the method just returns, and whether the client
// closed is shown by clientClosed.
void Peer::drain(const std::string &label, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    uint8_t buffer[4096];
    while (fd_ >= 0 && !stopping_.load() && MillisecondsLeft(deadline) > 0) {
        pollfd pfd{fd_, POLLIN, 0};
        int r = ::poll(&pfd, 1, 50);
        if (r <= 0) continue;
        ssize_t k = ::recv(fd_, buffer, sizeof buffer, 0);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            std::lock_guard<std::mutex> lock(logMutex_);
            log_.clientClosed = true;
            return;
        }
        record(label, buffer, static_cast<size_t>(k), true);
    }
}

// Only adds to the log. It does not stop the script, so a step must also return false.
void Peer::fail(const std::string &why) {
    std::lock_guard<std::mutex> lock(logMutex_);
    log_.failures.push_back(why);
}

// Keeps fd_ valid, so serve still closes the descriptor later.
void Peer::shutdownBoth() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void Peer::shutdownSending() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void Peer::reset() {
    if (fd_ < 0) return;
    // Lingering switched on with a zero timeout makes close drop unsent data and send a reset
    // instead of a normal end of stream.
    linger l{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    ::close(fd_);
    // Marks the descriptor as gone. Otherwise serve would close the same number again, which
    // another connection may have been given by then.
    fd_ = -1;
}

bool Peer::clientSendsWithin(int timeoutMs) {
    // After reset fd_ is -1, which poll ignores, so the call waits out the timeout and returns
    // false.
    pollfd pfd{fd_, POLLIN, 0};
    return ::poll(&pfd, 1, timeoutMs) > 0;
}

Script &Script::send(Bytes bytes) {
    // The closure owns its bytes, so the script can be copied and run for several connections
    // after the caller's data is gone.
    steps_.push_back([b = std::move(bytes)](Peer &p) { return p.send(b); });
    return *this;
}

Script &Script::send(const std::string &text) { return send(Bytes(text.begin(), text.end())); }

Script &Script::expect(const std::string &label, size_t n) {
    steps_.push_back([label, n](Peer &p) {
        Bytes b;
        return p.receive(label, n, b);
    });
    return *this;
}

// Reads exactly as many bytes as it compares. On a mismatch the bytes are already consumed and
// logged, so the test can inspect them under the label.
Script &Script::expectBytes(const std::string &label, Bytes exact) {
    steps_.push_back([label, e = std::move(exact)](Peer &p) {
        Bytes b;
        if (!p.receive(label, e.size(), b)) return false;
        if (b != e) {
            p.fail("\"" + label + "\": unexpected bytes");
            return false;
        }
        return true;
    });
    return *this;
}

Script &Script::call(StepFunction step) {
    steps_.push_back(std::move(step));
    return *this;
}

Script &Script::pause(int milliseconds) {
    steps_.push_back([milliseconds](Peer &) {
        // The sleep is not cut short by stopping_, so a long pause also delays the FakeDvr
        // destructor.
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return true;
    });
    return *this;
}

Script &Script::drain(const std::string &label, int timeoutMs) {
    steps_.push_back([label, timeoutMs](Peer &p) {
        p.drain(label, timeoutMs);
        return true;
    });
    return *this;
}

// Ends only the sending direction and returns true, so later steps can still receive and serve
// still drains afterwards.
Script &Script::closeConnection() {
    steps_.push_back([](Peer &p) {
        p.shutdownSending();
        return true;
    });
    return *this;
}

// Leaves the Peer without a socket: a later send or expect step fails, and serve skips its drain
// and close.
Script &Script::resetConnection() {
    steps_.push_back([](Peer &p) {
        p.reset();
        return true;
    });
    return *this;
}

Script &Script::append(const Script &other) {
    steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end());
    return *this;
}

// Held through a unique_ptr because the serving thread keeps a raw pointer to it, which must stay
// valid when the vector grows.
struct FakeDvr::Connection {
    int fd = -1;
    int index = 0;
    ConnectionLog log;
    bool finished = false;
    std::thread thread;
};

// Each connection gets its own copy of the script and runs it from the first step.
FakeDvr::FakeDvr(Script script) : FakeDvr(ScriptFactory([script](int) { return script; })) {}

FakeDvr::FakeDvr(ScriptFactory factory) : factory_(std::move(factory)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname below reads back which one.
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(listenFd_, 16) != 0) {
        ::close(listenFd_);
        // After a failed bind or listen no thread starts and port() stays 0.
        listenFd_ = -1;
        return;
    }
    socklen_t len = sizeof a;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    // Started last, because the loop reads listenFd_ without a lock.
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

// The order matters: set the flag, join the accept thread so that no connection can be added, join
// the serving threads, and only then close the listening socket.
FakeDvr::~FakeDvr() {
    stopping_ = true;
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Moved out so the joins run without the lock; serve needs mutex_ to finish, and joining
        // while holding it would deadlock.
        connections.swap(connections_);
    }
    for (auto &c : connections) {
        if (c->thread.joinable()) c->thread.join();
    }
    if (listenFd_ >= 0) ::close(listenFd_);
}

void FakeDvr::acceptLoop() {
    int index = 0;
    while (!stopping_.load()) {
        pollfd pfd{listenFd_, POLLIN, 0};
        if (::poll(&pfd, 1, 10) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        auto c = std::make_unique<Connection>();
        c->fd = fd;
        // Raised only after a successful accept, so the index equals the position in connections_,
        // which log and waitFinished rely on.
        c->index = index++;
        Connection *raw = c.get();
        // Held while the thread is started, so nobody sees the entry before its thread member is
        // set.
        std::lock_guard<std::mutex> lock(mutex_);
        connections_.push_back(std::move(c));
        raw->thread = std::thread([this, raw] { serve(raw); });
        changed_.notify_all();
    }
}

void FakeDvr::serve(Connection *c) {
    // Runs on the connection's own thread, so factory calls for different connections can overlap.
    Script script = factory_(c->index);
    Peer peer(c->fd, stopping_, mutex_, c->log);
    bool ok = true;
    for (const auto &step : script.steps()) {
        if (stopping_.load() || !step(peer)) {
            ok = false;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set before the drain, so a test can see it while the client is still connected. A failed
        // or stopped script skips the drain and closes at once.
        c->log.scriptDone = ok;
    }
    if (ok && peer.fd() >= 0) peer.drain("after script", 5000);
    if (peer.fd() >= 0) {
        ::shutdown(peer.fd(), SHUT_RDWR);
        ::close(peer.fd());
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Set after the last log write, so once waitFinished returns true the log no longer changes.
    c->finished = true;
    changed_.notify_all();
}

bool FakeDvr::waitFinished(int connection, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        // A connection not yet accepted counts as unfinished, so a test may start waiting before
        // the client connects.
        return connection < static_cast<int>(connections_.size()) && connections_[connection]->finished;
    });
}

int FakeDvr::connectionCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(connections_.size());
}

// Returns a copy made under the lock, so it can be read while the connection is still running. An
// index not reached yet gives an empty log.
ConnectionLog FakeDvr::log(int connection) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection >= static_cast<int>(connections_.size())) return {};
    return connections_[connection]->log;
}

// Shifts the unsigned value, so negative numbers work too: 4321 (0x10E1) gives E1 10 00 00, and -1
// gives four FF bytes.
Bytes LE32(int32_t v) {
    auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// Sends the bit pattern of the double, lowest byte first: 1.0 gives six zero bytes, then F0 3F.
Bytes LE64(double v) {
    auto u = std::bit_cast<uint64_t>(v);
    Bytes b(8);
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes TextZ(const std::string &s) {
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

}  // namespace nwtest
