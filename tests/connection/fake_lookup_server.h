// A lookup server (the HTTP name service) on 127.0.0.1 for one request: it
// keeps the request's bytes and answers with the given text and closes, or
// stays silent until the test ends.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "loopback_listener.h"

namespace nwtest {

// One thread runs Serve for the object's whole life: the constructor starts it and the destructor
// joins it. lock_ guards request_, served_ and ending_, and wake_ carries both signals: served_ to
// request() and ending_ to a Silent server.
class FakeLookupServer {
public:
    enum class Mode { Answer, Silent };
    FakeLookupServer(std::string answer, Mode mode = Mode::Answer) : answer_(std::move(answer)), mode_(mode) {
        // Started in the constructor body, when every member Serve touches has been initialised.
        thread_ = std::thread([this] { Serve(); });
    }
    ~FakeLookupServer() {
        {
            std::lock_guard<std::mutex> g(lock_);
            // Set under the lock, so a Silent Serve cannot miss it between testing ending_ and
            // going to sleep.
            ending_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    uint16_t port() const { return ntohs(listener_.port()); }
    std::string request() {
        std::unique_lock<std::mutex> g(lock_);
        // request_ is filled together with served_, so a timeout after 5 seconds returns an empty
        // string.
        wake_.wait_for(g, std::chrono::seconds(5), [this] { return served_; });
        return request_;
    }

private:
    void Serve() {
        pollfd p{};
        const nw::SocketHandle s = listener_.Accept();
        if (s < 0) return;
        std::string got;
        char buf[512];
        const auto start = std::chrono::steady_clock::now();
        // Reading ends at two bare line feeds in a row, after 3 seconds, or when the client
        // closes.
        while (got.find("\n\n") == std::string::npos &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
            p = {s, POLLIN, 0};
            // Waits in slices of 100 ms so that the deadline above is tested even when no byte
            // arrives.
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::recv(s, buf, sizeof buf, 0);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        std::unique_lock<std::mutex> g(lock_);
        request_ = got;
        served_ = true;
        wake_.notify_all();
        if (mode_ == Mode::Answer) {
            // Released before sending, so request() can return while the answer is still going
            // out.
            g.unlock();
            size_t sent = 0;
            while (sent < answer_.size()) {
                // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that
                // would end the test program.
                const ssize_t n = ::send(s, answer_.data() + sent, answer_.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
        } else {
            wake_.wait(g, [this] { return ending_; });
        }
        ::close(s);
    }

    nw::test::LoopbackListener listener_;
    std::string answer_;
    Mode mode_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::string request_;
    bool served_ = false, ending_ = false;
    std::thread thread_;
};

}  // namespace nwtest
