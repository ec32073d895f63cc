// The life of a pane's display: the pane's session thread waits until the
// pane is free, sets the display up (dial-up, name lookup, the record with
// its locks, frame ring and video output), runs the network session or the
// local playback, and releases the display; the stop request of the
// user-interface thread asks the session to end and, when it does not end by
// itself within a second, shuts its socket down so the blocked receive
// returns and the session thread releases the display itself. No thread
// other than the session's own ever closes the session socket.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "connection/camera_display.h"
#include "connection/client_session.h"
#include "connection/dialup_settings.h"
#include "connection/display_host.h"
#include "connection/timeval.h"
#include "connection/worker_thread.h"

namespace nw {

constexpr int kMaxPanes = 16;

// The values of a pane's server entry that the set-up uses.
struct PaneServerEntry {
    std::string name;
    std::string userName;
    std::string pin;
    std::string address;
    int port = 0;
    int fileFlag = 0;
    int fisheyeFlag = 0;
    int keepFlag = 0;
    bool dialUp = false;
    std::string phoneNumber;
    bool lookUp = false;
    std::string lookupName;
    double zoom = 0.0, phi = 0.0, theta = 0.0;
    int *showingDisplay = nullptr;  // the entry's pane that first connected to it
};

// A video pane as the display lifecycle sees it; the GUI implements it.
class SessionPane {
public:
    virtual ~SessionPane() = default;
    virtual PaneHandle window() { return nullptr; }
    virtual int cameraNumber() { return 0; }
    virtual double scale() { return 1.0; }
    // The pane's server entry, or null for a pane without one (local playback).
    virtual PaneServerEntry *serverEntry() { return nullptr; }
    // The connecting indication.
    virtual void ShowConnecting(bool /*on*/) {}
    // The pane ends its session (may be called more than once).
    virtual void Disconnect() {}
    virtual bool isConnected() { return false; }
    // Clears the pane's connected and connecting flags.
    virtual void clearConnectionFlags() {}
    virtual bool cancelRequested() { return false; }
    virtual void clearCancel() {}
    // The pane is hanging its dial-up link up.
    virtual bool hangingUp() { return false; }
    // The pane's display pointer.
    virtual void setDisplay(CameraDisplay *) {}
    // The pane's status text (the progress of its dial-up line).
    virtual void showStatusText(const std::string & /*text*/) {}
    // Resets the pane's two statistics values.
    virtual void resetStatistics() {}
};

// The program's dial-up link.
class DialUpService {
public:
    virtual ~DialUpService() = default;
    virtual void setRingback(bool on, int seconds) = 0;
    // Dials and waits for the link, reporting into the pane; false on failure.
    virtual bool dial(const std::string &number, const DialUpSettings &account, SessionPane &pane) = 0;
    virtual void hangUp(SessionPane &pane) = 0;
};

// The outputs of one name lookup. The lookup writes the other fields, then
// the result (100 while pending; above 0 found, 0 answered without an
// address, below 0 the lookup server could not be asked).
struct LookupSlot {
    static constexpr int kPending = 100;
    std::atomic<int> result{kPending};
    uint8_t address[4] = {};
    int firstPort = 0;
    int secondPort = 0;
    std::string errorText;
};

// The lookup of a DVR's current address by name at the program's lookup
// servers.
class NameLookupService {
public:
    virtual ~NameLookupService() = default;
    // The configured lookup servers: whether the first is switched on, and
    // both addresses ("0.0.0.0" = none).
    virtual bool firstConfigured() = 0;
    virtual std::string firstServer() = 0;
    virtual std::string secondServer() = 0;
    // Starts a lookup of the name at the server that fills the slot when it ends.
    virtual void StartLookupThread(std::shared_ptr<LookupSlot> slot, const std::string &server,
                                   const std::string &name) = 0;
};

// The local playback loop of a display without a network session.
class LocalPlayback {
public:
    virtual ~LocalPlayback() = default;
    virtual int PlayLocalSession(CameraDisplay &display, const std::string &clipName, Timeval start) = 0;
};

// The set-up arguments of a display.
struct DisplaySetup {
    double scaleX = 1.0, scaleY = 1.0;
    int displayId = 0;
    double zoom = 0.0, phi = 0.0, theta = 0.0, rot = 0.0;
    std::string serverName;
    std::string userName;
    std::string password;
    int localFlag = 1;
    std::string playbackName;
    int fisheyeFlag = 0;
    int keepFlag = 0;
    SessionPane *pane = nullptr;
    std::string address;  // replaced by a successful name lookup
    int port = 0;
    std::string dialNumber;
    std::string lookupName;
    PaneServerEntry *entry = nullptr;
};

class DisplayLifecycle;

// A pane's session thread.
class VideoThread : public WorkerThread {
public:
    VideoThread(DisplayLifecycle &lifecycle, int pane, int32_t startSeconds, int32_t startMicros,
                std::string name);
    ~VideoThread() override;

    int pane() const { return pane_; }

protected:
    int ThreadMain() override;

private:
    DisplayLifecycle &lifecycle_;
    int pane_;
    int32_t startSeconds_, startMicros_;
    std::string name_;  // at most 199 characters
};

class DisplayLifecycle : public DisplayStopper {
public:
    struct Config {
        DisplayContext context;             // host, video layer, client version and zone, table
        SessionEnvironment session;         // what every network session gets
        CTimedMutex *imageMutex = nullptr;  // the program's image lock
        CTimedMutex *dataMutex = nullptr;   // the program's data lock
        DisplayResources *resources = nullptr;
        DialUpService *dialUp = nullptr;
        NameLookupService *lookup = nullptr;
        LocalPlayback *localPlayback = nullptr;
        DialUpSettings dialUpSettings;
        int dialUpPort = kDialUpPort;  // the DVR's port on the dial-up link
        std::string playbackSource;    // "__cd__" in CD mode
        int stopWaitMs = 1000;         // how long a stop waits before the socket is shut down
        int busyPollMs = 30;
        // The waits of a name lookup: the poll step, the grace for the second
        // server after the first failed, the grace for the first after the
        // second answered, and the bound on the whole lookup.
        int lookupPollMs = 100, lookupSecondGraceMs = 1500, lookupFirstGraceMs = 1000;
        int lookupLimitMs = 15000;
    };

    explicit DisplayLifecycle(Config config);
    // Ends the sleeping first session thread and waits for every thread.
    ~DisplayLifecycle();
    DisplayLifecycle(const DisplayLifecycle &) = delete;
    DisplayLifecycle &operator=(const DisplayLifecycle &) = delete;

    void attachPane(int pane, SessionPane *p);
    SessionPane *paneAt(int pane) const;

    void StartVideoThread(int pane, int32_t startSeconds, int32_t startMicros, const std::string &name);
    int initDisplay(DisplaySetup &setup);
    void displayCamera(int displayId, std::string host, int port, int camera, int mode,
                       const std::string &playbackName, int32_t startSeconds, int32_t startMicros);
    int mainClient(CameraDisplay &d, const std::string &host, int port, int camera, int mode,
                   const std::string &playbackName, int32_t startSeconds, int32_t startMicros);
    int RunNetworkSession(CameraDisplay &d, const std::string &host, int port, int camera, int mode,
                          const std::string &playbackName);
    void stopDisplay(CameraDisplay *d) override;
    void releaseKeptDisplay(CameraDisplay *d);

    int busyCount(int pane) const;
    bool sessionThreadRunning(int pane) const;
    // Waits until the pane has no session thread, is not busy and has no stop
    // worker running; false when the wait ran out.
    bool waitIdle(int pane, int timeoutMs);
    // Results of the pane's last session (for tools and tests).
    int lastResult(int pane) const;

private:
    friend class VideoThread;
    int runThread(VideoThread &thread, int32_t startSeconds, int32_t startMicros, const std::string &name);
    void stopWorker(int pane);
    bool dialUp(DisplaySetup &s);
    bool lookUpName(DisplaySetup &s);
    void release(CameraDisplay &d);
    void reapFinished();
    int openSessionCount(int pane) const;
    bool validPane(int pane) const { return pane >= 0 && pane < kMaxPanes; }

    Config config_;
    DisplayTable &table_;
    std::array<SessionPane *, kMaxPanes> panes_{};
    std::array<std::atomic<VideoThread *>, kMaxPanes> sessionThreads_{};
    std::array<std::atomic<int>, kMaxPanes> busy_{};
    std::array<std::atomic<int>, kMaxPanes> stopWorkers_{};
    std::array<std::atomic<int>, kMaxPanes> lastResults_{};
    std::atomic<int> firstThread_{1};

    mutable std::mutex mutex_;  // guards the lists below
    std::condition_variable changed_;
    bool shuttingDown_ = false;
    std::vector<std::unique_ptr<VideoThread>> threads_;
    std::vector<std::thread> workers_;
    // Session threads of each pane past their wait for the pane, until
    // their display is released or kept.
    std::array<int, kMaxPanes> openSessions_{};
    std::map<CameraDisplay *, int> kept_;
};

}  // namespace nw
