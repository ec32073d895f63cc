// Receive throughput of a display's session over loopback: the fake DVR
// streams frames of 20 KB, 200 KB and 2 MB, each acknowledged by the client
// with 'c', with decoding left out (the frame sink only takes the frame from
// the ring). The baseline is a plain loop that receives the same bytes and
// acknowledges them the same way, so the difference is what the session's
// frame handling costs. BM_SessionToPlainLoop alternates both sides in one
// run, on a D1 JPEG picture and on 2 MB, and prints their ratio.
//
// The session keeps the frame on screen while the next one arrives, so each
// picture lands in a buffer other than the one it filled a frame ago, where
// the plain loop writes into the one buffer again; at 2 MB that colder
// destination alone can make the copy out of the socket cost markedly more
// CPU. A second plain loop that keeps its previous frame the same way is
// measured alongside (the _kept counters), so the session's own cost shows
// apart from the buffer it must keep. The session takes its buffers from the
// display's picture pool (large ones on huge-page boundaries); both plain
// loops receive into ordinary vectors.
//
// How the comparison is made steady: for its duration every receiving
// thread runs on one CPU, every fake DVR sender on a neighbouring one and
// the benchmark thread that waits for the frames on a third (when the
// process may use three), so no side gains from where the scheduler happens
// to put it; a second run of each size leaves the placement to the
// scheduler, as a user's machine does, where the figures spread more. The
// sides run in short batches, one batch each per round in an
// order that rotates, and the ratios are taken per round; the counters are
// the medians over all rounds, with the quartiles of the wall ratio beside
// them, so a round disturbed by other work does not decide the figure.
// What rounds cannot even out is where a run's buffers land in memory: on a
// virtual machine one 2 MB buffer can be markedly slower to write than
// another for the whole run, so at 2 MB a run's ratio can move by a quarter
// from the next run's; ratio_kept, against a loop with two buffers, moves
// less.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "bench_pictures.h"
#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/pano_settings.h"
#include "connection/session_interfaces.h"
#include "connection/socket_helpers.h"
#include "fake_dvr/dvr_profile.h"
#include "fake_dvr/fake_dvr.h"

namespace {

using nwtest::Bytes;

Bytes framePicture(size_t size) {
    Bytes p(size);
    for (size_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i * 131 + 7);
    p[0] = 0xFF;
    p[1] = 0xD8;
    return p;
}

// Runs the calling thread on the one CPU (a negative number: anywhere).
void RunOn(int cpu) {
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

// The server side: the frame message again and again, each after the
// client's acknowledgement, until the client goes; on the CPU given.
nwtest::Script::StepFunction streamFrames(Bytes message, int cpu = -1) {
    return [message = std::move(message), cpu](nwtest::Peer &peer) {
        RunOn(cpu);
        Bytes ack;
        while (!peer.stopping()) {
            if (!peer.send(message)) break;
            if (!peer.receive("ack", 1, ack, 5000)) break;
        }
        return true;
    };
}

// Counts the frames it takes; the benchmark thread spins on the count, so
// no thread wake-up is measured along with the session. With a limit set the
// session waits at the limit (without spinning) until it is raised.
class CountingSink : public nw::FrameSink {
public:
    void showNextFrame(nw::CameraDisplay &d) override {
        const int index = d.readIndex;
        nw::FrameSlot *slot = nw::TakeNextFrame(d);
        if (!slot) return;
        d.currentImage = std::move(slot->data);
        d.currentImageSize = d.frameSizes[index];
        const int64_t n = shown.fetch_add(1, std::memory_order_release) + 1;
        for (int64_t l = limit.load(); l != 0 && n >= l && !released.load(); l = limit.load()) limit.wait(l);
    }
    void waitFor(int64_t n) const {
        while (shown.load(std::memory_order_acquire) < n) {
        }
    }
    void raiseLimit(int64_t n) {
        limit.store(n);
        limit.notify_all();
    }
    void release() {
        released.store(true);
        limit.store(0);
        limit.notify_all();
    }
    std::atomic<int64_t> shown{0};
    std::atomic<int64_t> limit{0};
    std::atomic<bool> released{false};
};

void BM_SessionReceive(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    nwtest::DvrProfile profile;
    profile.loginAnswer = 'g';
    profile.stateByte = 0x02;
    nwtest::FakeFrame f;
    f.picture = framePicture(size);
    const Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(profile));
    nwtest::Script script = nwtest::HandshakeScript(profile);
    script.call(streamFrames(message));
    nwtest::FakeDvr dvr(script);

    auto d = std::make_unique<nw::CameraDisplay>();
    d->commandMutex = std::make_shared<nw::CTimedMutex>();
    d->paramMutex = std::make_unique<nw::CTimedMutex>();
    d->posMutex = std::make_unique<nw::CTimedMutex>();
    d->userName = "admin";
    d->password = "secret";
    CountingSink sink;
    nw::SessionEnvironment env;
    env.clientVersion = profile.clientVersion;
    env.frames = &sink;
    std::thread session([&] { nw::ClientSession(*d, env, nwtest::FakeDvr::host(), dvr.port(), 0, 0, ""); });

    int64_t frames = 0;
    sink.waitFor(1);  // past the handshake
    frames = 1;
    for (auto _ : state) {
        ++frames;
        sink.waitFor(frames);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    d->captureState = 2;
    const nw::SocketHandle s = d->socket.load();
    if (s != nw::kNoSocket) ::shutdown(s, SHUT_RDWR);
    session.join();
    delete d->panoSettings;
    d->panoSettings = nullptr;
}

void BM_PlainReceiveLoop(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    nwtest::DvrProfile profile;
    nwtest::FakeFrame f;
    f.picture = framePicture(size);
    const Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(profile));
    nwtest::Script script;
    script.call(streamFrames(message));
    nwtest::FakeDvr dvr(script);

    const nw::SocketHandle s =
        nw::ConnectWithTimeout(nw::ResolveHost(nwtest::FakeDvr::host()), htons(dvr.port()), 5000);
    Bytes buffer(message.size());
    const uint8_t ack = 'c';
    for (auto _ : state) {
        if (nw::ReceiveExactly(s, buffer.data(), static_cast<int>(buffer.size())) !=
                static_cast<int>(buffer.size()) ||
            nw::SendAll(s, &ack, 1) != 1) {
            state.SkipWithError("connection lost");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(message.size()));
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    ::shutdown(s, SHUT_RDWR);
    ::close(s);
}

// The two sides of one comparison, each with its own fake DVR streaming the
// same message. Times are the receiving thread's CPU time and the wall time.
struct Clocks {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double minorFaults = 0;
};

// The minor page faults a thread of this process has taken so far (field 10
// of its stat line), so a side that touches fresh pages per frame shows.
double ThreadMinorFaults(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
    std::FILE *f = std::fopen(path, "r");
    if (f == nullptr) return 0;
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    const char *at = std::strrchr(line, ')');  // the name may hold spaces
    unsigned long long faults = 0;
    if (at != nullptr) std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %llu", &faults);
    return static_cast<double>(faults);
}

double ThreadCpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Where the threads of one comparison run (-1: wherever the scheduler puts them).
struct Placement {
    int receiver = -1;
    int sender = -1;
    int waiter = -1;
};

// The last three CPUs the process may use, receiver and sender side by side;
// none chosen when it may use fewer.
Placement ChoosePlacement() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return {};
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
    const size_t n = allowed.size();
    if (n < 3) return {};
    return {allowed[n - 3], allowed[n - 2], allowed[n - 1]};
}

// Runs the calling thread on one CPU until it goes out of scope.
class RunOnFor {
public:
    explicit RunOnFor(int cpu) {
        CPU_ZERO(&before_);
        saved_ = cpu >= 0 && pthread_getaffinity_np(pthread_self(), sizeof before_, &before_) == 0;
        if (saved_) RunOn(cpu);
    }
    ~RunOnFor() {
        if (saved_) pthread_setaffinity_np(pthread_self(), sizeof before_, &before_);
    }
    RunOnFor(const RunOnFor &) = delete;
    RunOnFor &operator=(const RunOnFor &) = delete;

private:
    cpu_set_t before_;
    bool saved_ = false;
};

class SessionSide {
public:
    SessionSide(const Bytes &picture, const Placement &at) {
        profile_.loginAnswer = 'g';
        profile_.stateByte = 0x02;
        nwtest::FakeFrame f;
        f.picture = picture;
        nwtest::Script script = nwtest::HandshakeScript(profile_);
        script.call(streamFrames(nwtest::EncodeFrame(f, nwtest::ContextOf(profile_)), at.sender));
        dvr_ = std::make_unique<nwtest::FakeDvr>(script);
        d_ = std::make_unique<nw::CameraDisplay>();
        d_->commandMutex = std::make_shared<nw::CTimedMutex>();
        d_->paramMutex = std::make_unique<nw::CTimedMutex>();
        d_->posMutex = std::make_unique<nw::CTimedMutex>();
        d_->userName = "admin";
        d_->password = "secret";
        env_.clientVersion = profile_.clientVersion;
        env_.frames = &sink_;
        sink_.raiseLimit(1);
        thread_ = std::thread([this, cpu = at.receiver] {
            RunOn(cpu);
            tid_.store(gettid());
            nw::ClientSession(*d_, env_, nwtest::FakeDvr::host(), dvr_->port(), 0, 0, "");
        });
        pthread_getcpuclockid(thread_.native_handle(), &clock_);
        sink_.waitFor(1);  // past the handshake
        frames_ = 1;
    }
    ~SessionSide() {
        d_->captureState = 2;
        sink_.release();
        const nw::SocketHandle s = d_->socket.load();
        if (s != nw::kNoSocket) ::shutdown(s, SHUT_RDWR);
        thread_.join();
        delete d_->panoSettings;
        d_->panoSettings = nullptr;
    }
    void run(int n, Clocks &c) {
        const double faults = ThreadMinorFaults(tid_.load());
        const double wall = WallSeconds(), cpu = ThreadCpuSeconds(clock_);
        frames_ += n;
        sink_.raiseLimit(frames_);
        sink_.waitFor(frames_);
        c.wallSeconds += WallSeconds() - wall;
        c.cpuSeconds += ThreadCpuSeconds(clock_) - cpu;
        c.minorFaults += ThreadMinorFaults(tid_.load()) - faults;
    }

private:
    nwtest::DvrProfile profile_;
    std::unique_ptr<nwtest::FakeDvr> dvr_;
    std::unique_ptr<nw::CameraDisplay> d_;
    CountingSink sink_;
    nw::SessionEnvironment env_;
    std::thread thread_;
    std::atomic<pid_t> tid_{0};
    clockid_t clock_{};
    int64_t frames_ = 0;
};

// The plain loop runs on a thread of its own, handed frames the same way as
// the session, so both sides see the same thread wake-ups. With keepPrevious
// it receives each frame into the buffer not holding the frame before.
class PlainSide {
public:
    PlainSide(const Bytes &picture, bool keepPrevious, const Placement &at) {
        nwtest::DvrProfile profile;
        nwtest::FakeFrame f;
        f.picture = picture;
        const Bytes message = nwtest::EncodeFrame(f, nwtest::ContextOf(profile));
        nwtest::Script script;
        script.call(streamFrames(message, at.sender));
        dvr_ = std::make_unique<nwtest::FakeDvr>(script);
        s_ = nw::ConnectWithTimeout(nw::ResolveHost(nwtest::FakeDvr::host()), htons(dvr_->port()), 5000);
        buffer_.resize(message.size());
        if (keepPrevious) previous_.resize(message.size());
        limit_.store(1);
        thread_ = std::thread([this, cpu = at.receiver] {
            RunOn(cpu);
            tid_.store(gettid());
            loop();
        });
        pthread_getcpuclockid(thread_.native_handle(), &clock_);
        while (done_.load() < 1 && !failed_.load()) {
        }
        frames_ = 1;
    }
    ~PlainSide() {
        stop_.store(true);
        limit_.store(-1);
        limit_.notify_all();
        ::shutdown(s_, SHUT_RDWR);
        thread_.join();
        ::close(s_);
    }
    bool run(int n, Clocks &c) {
        const double faults = ThreadMinorFaults(tid_.load());
        const double wall = WallSeconds(), cpu = ThreadCpuSeconds(clock_);
        frames_ += n;
        limit_.store(frames_);
        limit_.notify_all();
        while (done_.load(std::memory_order_acquire) < frames_) {
            if (failed_.load()) return false;
        }
        c.wallSeconds += WallSeconds() - wall;
        c.cpuSeconds += ThreadCpuSeconds(clock_) - cpu;
        c.minorFaults += ThreadMinorFaults(tid_.load()) - faults;
        return true;
    }

private:
    // Like the session, it waits after taking a frame and before asking for
    // the next, so neither side finds a frame already sent at a batch start.
    void loop() {
        const uint8_t ack = 'c';
        const int size = static_cast<int>(buffer_.size());
        int64_t n = 0;
        while (!stop_.load()) {
            if (!previous_.empty()) buffer_.swap(previous_);
            if (nw::ReceiveExactly(s_, buffer_.data(), size) != size) {
                failed_.store(true);
                break;
            }
            done_.store(++n, std::memory_order_release);
            for (int64_t l = limit_.load(); l >= 0 && n >= l && !stop_.load(); l = limit_.load())
                limit_.wait(l);
            if (stop_.load()) break;
            if (nw::SendAll(s_, &ack, 1) != 1) {
                failed_.store(true);
                break;
            }
        }
    }

    std::unique_ptr<nwtest::FakeDvr> dvr_;
    nw::SocketHandle s_ = nw::kNoSocket;
    Bytes buffer_;
    Bytes previous_;
    std::thread thread_;
    std::atomic<pid_t> tid_{0};
    clockid_t clock_{};
    int64_t frames_ = 0;
    std::atomic<int64_t> limit_{0};
    std::atomic<int64_t> done_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> failed_{false};
};

// The middle of the values (the mean of the two middle ones for an even count).
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value a quarter (q = 1) or three quarters (q = 3) up the sorted values.
double Quartile(std::vector<double> v, int q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[(v.size() - 1) * static_cast<size_t>(q) / 4];
}

// range(0): 0 for a D1 JPEG picture, else the picture size in bytes;
// range(1): 1 to run the threads on fixed CPUs, 0 to leave them to the
// scheduler (the counter pinned says which was done). Each iteration is one round: a batch of frames on each
// side, the order rotating. ratio: the plain loop's wall time over the session's for the same number of
// frames (1.0 = as fast, below 1 = the session is slower); cpu_ratio: the same for the receiving threads' CPU
// time; ratio_q1 and ratio_q3 the quartiles of the round ratios, their spread within the run. ratio_kept and
// cpu_ratio_kept are the same against the plain loop that keeps its previous frame. All are medians over the
// rounds. The us/frame figures are means over every frame; faults/frame are the minor page faults of each
// receiving thread.
void BM_SessionToPlainLoop(benchmark::State &state) {
    Bytes picture;
    if (state.range(0) == 0) {
        const std::string jpeg = nwbench::CameraJpeg(704, 480);
        picture.assign(jpeg.begin(), jpeg.end());
    } else {
        picture = framePicture(static_cast<size_t>(state.range(0)));
    }
    const int batch = picture.size() > 1000000 ? 4 : 20;
    const Placement at = state.range(1) != 0 ? ChoosePlacement() : Placement{};
    RunOnFor waiter(at.waiter);
    SessionSide session(picture, at);
    PlainSide plain(picture, false, at);
    PlainSide kept(picture, true, at);
    Clocks sessionClocks, plainClocks, keptClocks;
    std::vector<double> ratios, cpuRatios, keptRatios, keptCpuRatios;
    int turn = 0;
    for (auto _ : state) {
        Clocks s, p, k;
        bool ok = true;
        for (int i = 0; i < 3 && ok; ++i) {
            switch ((turn + i) % 3) {
            case 0: session.run(batch, s); break;
            case 1: ok = plain.run(batch, p); break;
            default: ok = kept.run(batch, k); break;
            }
        }
        if (!ok) {
            state.SkipWithError("connection lost");
            break;
        }
        turn = (turn + 1) % 3;
        const double wall = std::max(s.wallSeconds, 1e-9), cpu = std::max(s.cpuSeconds, 1e-9);
        ratios.push_back(p.wallSeconds / wall);
        cpuRatios.push_back(p.cpuSeconds / cpu);
        keptRatios.push_back(k.wallSeconds / wall);
        keptCpuRatios.push_back(k.cpuSeconds / cpu);
        for (auto [total, round] : {std::pair{&sessionClocks, &s}, {&plainClocks, &p}, {&keptClocks, &k}}) {
            total->wallSeconds += round->wallSeconds;
            total->cpuSeconds += round->cpuSeconds;
            total->minorFaults += round->minorFaults;
        }
    }
    state.counters["ratio"] = Median(ratios);
    state.counters["ratio_q1"] = Quartile(ratios, 1);
    state.counters["ratio_q3"] = Quartile(ratios, 3);
    state.counters["cpu_ratio"] = Median(cpuRatios);
    state.counters["ratio_kept"] = Median(keptRatios);
    state.counters["cpu_ratio_kept"] = Median(keptCpuRatios);
    state.counters["picture_bytes"] = static_cast<double>(picture.size());
    state.counters["pinned"] = at.receiver >= 0 ? 1 : 0;
    const double frames = std::max(static_cast<double>(ratios.size()) * batch, 1.0);
    state.counters["session_us/frame"] = sessionClocks.wallSeconds * 1e6 / frames;
    state.counters["plain_us/frame"] = plainClocks.wallSeconds * 1e6 / frames;
    state.counters["kept_us/frame"] = keptClocks.wallSeconds * 1e6 / frames;
    state.counters["session_faults/frame"] = sessionClocks.minorFaults / frames;
    state.counters["plain_faults/frame"] = plainClocks.minorFaults / frames;
}

BENCHMARK(BM_SessionReceive)->Arg(20 * 1024)->Arg(200 * 1024)->Arg(2 * 1024 * 1024)->UseRealTime();
BENCHMARK(BM_PlainReceiveLoop)->Arg(20 * 1024)->Arg(200 * 1024)->Arg(2 * 1024 * 1024)->UseRealTime();
BENCHMARK(BM_SessionToPlainLoop)
    ->ArgsProduct({{0, 2 * 1024 * 1024}, {1, 0}})
    ->ArgNames({"bytes", "pinned"})
    ->Iterations(400)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
