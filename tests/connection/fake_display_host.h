// Recording fakes of the main window, the panes and the video layer for the
// display operations, and a display wired to one end of a loopback socket.
#pragma once

#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <thread>
#include "connection/camera_display.h"
#include "connection/display_host.h"
#include "connection/socket_helpers.h"
#include "fake_dvr/fake_dvr.h"
#include "loopback_listener.h"

namespace nw::test {

// Waits until the fake has the client's acknowledgement of n frames: only
// then does the session wait for the next frame with nothing more to send.
inline bool WaitForAcks(const nwtest::FakeDvr &dvr, int connection, size_t n, int timeoutMs = 5000) {
    // The steady clock keeps a change of the system time from shortening or stretching the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        // The count is tested first, so the log is asked for only once the connection has been
        // counted; index 0 needs a count of at least 1.
        if (dvr.connectionCount() > connection && dvr.log(connection).segmentsNamed("ack").size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Stands in for the main window: calls are counted or their arguments kept, and answers such as
// the pane size come from fields a test sets beforehand.
class FakeDisplayHost : public DisplayHost {
public:
    struct Box {
        std::string text, caption;
        bool commandLockHeld = false;
    };

    void messageBox(const std::string &text, const std::string &caption) override {
        std::lock_guard<std::mutex> g(mutex);
        // Notes whether the calling thread holds the watched lock at this moment, so a test can
        // tell if a box was opened under it. With no lock watched the flag is false.
        boxes.push_back({text, caption, watchedLock && watchedLock->HeldByCurrentThread()});
    }
    bool isCurrentDisplay(const CameraDisplay &d) override { return &d == current; }
    void refreshControls() override { ++refreshes; }
    void showMagnifySliders(int tilt, int pan) override {
        sliderTilt = tilt;
        sliderPan = pan;
    }
    void repaintPane(CameraDisplay &) override { ++repaints; }
    void paneSize(const CameraDisplay &, int &w, int &h) override {
        w = paneWidth;
        h = paneHeight;
    }
    void resyncAudio(CameraDisplay &) override { ++audioResyncs; }
    void requestLocalSeek(CameraDisplay &) override { ++localSeeks; }
    void stopLocalRecording(CameraDisplay &) override { ++recordingStops; }
    bool hasStatusLine() override { return statusLine; }
    void showStatusNotice(const std::string &text, int ms) override {
        std::lock_guard<std::mutex> g(mutex);
        notices.push_back(text);
        noticeMs = ms;
    }
    void openFolder(const std::string &path) override { openedFolders.push_back(path); }

    // Covers boxes, notices and noticeMs; hold it when reading them while another thread may still
    // call the host.
    std::mutex mutex;
    std::vector<Box> boxes;
    CTimedMutex *watchedLock = nullptr;
    const CameraDisplay *current = nullptr;
    int refreshes = 0, repaints = 0, audioResyncs = 0, localSeeks = 0, recordingStops = 0;
    // -1 means that no slider position has been passed in yet.
    int sliderTilt = -1, sliderPan = -1;
    int paneWidth = 400, paneHeight = 340;
    bool statusLine = true;
    std::vector<std::string> notices;
    int noticeMs = 0;
    std::vector<std::string> openedFolders;
};

// A display on the client end of a loopback connection, with its own locks.
struct WiredDisplay {
    WiredDisplay() : display(std::make_unique<CameraDisplay>()) {
        display->socket = pair.client;
        display->commandMutex = std::make_shared<CTimedMutex>();
        display->paramMutex = std::make_unique<CTimedMutex>();
    }

    // What the server end has received: exactly n bytes, or fewer on a timeout.
    std::vector<uint8_t> receive(size_t n, int timeoutMs = 2000) {
        // Splits the milliseconds: 1500 becomes 1 second and 500000 microseconds. The limit stays
        // set on the socket after this call, and a zero value means waiting without limit.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        setsockopt(pair.server, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::vector<uint8_t> out(n);
        const int got = n ? ReceiveExactly(pair.server, out.data(), static_cast<int>(n)) : 0;
        // A zero or negative result leaves an empty vector; otherwise the unused tail is cut off.
        out.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return out;
    }
    // Whether any byte is waiting at the server end now.
    bool anythingPending() {
        uint8_t b;
        // Peeking leaves the byte queued for a later receive(). An empty queue gives -1 and a
        // closed connection 0, so both count as nothing pending.
        return recv(pair.server, &b, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
    }

    // Being declared before display, the pair is destroyed after it, so it outlasts the display
    // that uses its client socket.
    ConnectedPair pair;
    std::unique_ptr<CameraDisplay> display;
};

}  // namespace nw::test

namespace nw::test {

// Keeps the arguments of the JPEG calls and hands back canned results, so display code runs
// without a real decoder or output. One view serves all displays: what setMagnifyView stores,
// magnifyView returns.
class FakeVideoLayer : public VideoLayer {
public:
    bool createOutput(CameraDisplay &) override {
        ++created;
        return createSucceeds;
    }
    void releaseOutput(CameraDisplay &) override { ++released; }
    bool firstTileSize(const CameraDisplay &, int &w, int &h) override {
        w = tileWidth;
        h = tileHeight;
        // Only the width decides the answer: a tileWidth of 0 reports no tile, though w and h are
        // still written.
        return tileWidth > 0;
    }
    MagnifyView magnifyView(const CameraDisplay &) override { return view; }
    void setMagnifyView(CameraDisplay &, const MagnifyView &v) override { view = v; }
    bool decodeJpeg(const uint8_t *data, size_t size, bool blueFirst, std::vector<uint8_t> &pixels, int &w,
                    int &h) override {
        decodedBytes.assign(data, data + size);
        decodedBlueFirst = blueFirst;
        // Any input yields the same picture: 2 x 1 pixels at 3 bytes each make these 6 bytes.
        pixels = {1, 2, 3, 4, 5, 6};
        w = 2;
        h = 1;
        return true;
    }
    bool writeJpeg(const uint8_t *pixels, int w, int h, const std::string &fileName, int quality) override {
        // Copies w * h * 3 bytes, so the rows must be packed without padding. The copy is kept
        // even when writeSucceeds is false.
        written.assign(pixels, pixels + w * h * 3);
        writtenName = fileName;
        writtenQuality = quality;
        return writeSucceeds;
    }

    int created = 0, released = 0;
    bool createSucceeds = true;
    int tileWidth = 640, tileHeight = 480;
    MagnifyView view;
    std::vector<uint8_t> decodedBytes;
    bool decodedBlueFirst = false;
    std::vector<uint8_t> written;
    std::string writtenName;
    int writtenQuality = 0;
    bool writeSucceeds = true;
};

}  // namespace nw::test
