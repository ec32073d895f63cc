// Fakes for the display tests: a pane, a picture loader, and a display with a
// video output presenting into memory.
#pragma once

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "connection/camera_display.h"
#include "display/memory_presenter.h"
#include "display/rtjpeg_context.h"
#include "display/video_output.h"

namespace nwtest {

// The tests set the plain fields and the overrides hand them to the pipeline, while the counters
// keep what the pipeline reports back.
class FakePane : public nw::DisplayPane {
public:
    int w = 320, h = 240;
    bool statistics = false, aviButtons = false;
    int invalidations = 0;
    // Stays -1 until setMotionBlobs is called, so a call with a count of 0 can be told from no
    // call.
    int blobCount = -1;

    int width() const override { return w; }
    int height() const override { return h; }
    bool showsStatistics() const override { return statistics; }
    bool showsAviButtons() const override { return aviButtons; }
    void invalidate() override { ++invalidations; }
    void setMotionBlobs(const nw::MotionBlob *, int count) override { blobCount = count; }
};

// Every file is a 2 x 1 picture: red, then the file's number of letters as grey.
class FakeLoader : public nw::PictureLoader {
public:
    int loads = 0;
    bool load(const std::string &name, nw::LoadedPicture &out) override {
        ++loads;
        out.width = 2;
        out.height = 1;
        // A name such as "cam1" gives the grey 4, which lets a pixel tell names of different
        // length apart; the cast wraps at 256 letters.
        uint8_t g = static_cast<uint8_t>(name.size());
        out.rgb = {255, 0, 0, g, g, g};
        return true;
    }
};

// A display of one tile whose output fills its pane.
struct TestDisplay {
    std::unique_ptr<nw::CameraDisplay> d = std::make_unique<nw::CameraDisplay>();
    FakePane pane;
    nw::MemoryPresenter presenter;
    nw::CTimedMutex imageMutex;

    explicit TestDisplay(int w = 320, int h = 240, nw::PixelFormat format = nw::PixelFormat::xrgb32(),
                         nw::PipelineHooks hooks = {}, nw::PictureLoader *loader = nullptr) {
        pane.w = w;
        pane.h = h;
        d->pictureWidth = w;
        d->pictureHeight = h;
        d->imageMutex = &imageMutex;
        // At this version a JPEG is shown red-first while the colour order flag is 0; tests of the
        // other order lower it.
        d->serverVersion = 2006000;
        nw::VideoOutputSetup setup;
        setup.presenter = &presenter;
        setup.pane = &pane;
        setup.loader = loader;
        setup.format = format;
        setup.hooks = hooks;
        // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
        // does not allow that.
        EXPECT_EQ(nw::vo_Create(*d, setup), 1);
        d->videoOutput->tiles.resize(1);
    }
    ~TestDisplay() {
        // The output goes first, while the presenter, pane and mutex it was given still exist. The
        // RTjpeg context belongs to the display and is closed separately.
        nw::vo_Free(*d);
        nw::RTjpegClose(d->rtjpegContext);
    }
    nw::VideoOutput &vo() { return *d->videoOutput; }
};

// Without chroma subsampling and at quality 95 the colours stay close to the input, also at edges.
// The null buffer makes TurboJPEG allocate one, so it has to go back through tjFree, after the
// bytes are copied out.
inline std::string jpegOf(const std::vector<uint8_t> &rgb, int w, int h, int quality = 95) {
    tjhandle t = tjInitCompress();
    unsigned char *buf = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(t, rgb.data(), w, 0, h, TJPF_RGB, &buf, &size, TJSAMP_444, quality, 0), 0);
    std::string out(reinterpret_cast<char *>(buf), size);
    tjFree(buf);
    tjDestroy(t);
    return out;
}

inline std::vector<uint8_t> solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
    }
    return px;
}

// Puts a frame into the display's ring as the session does.
inline uint8_t *pushFrame(nw::CameraDisplay &d, const std::string &bytes) {
    // The slot is filled between Begin and Commit, because the commit is what hands it to the
    // reader. The returned pointer does not own the bytes: tests use it to check which object
    // holds the buffer now.
    nw::FrameSlot *slot = nw::BeginFrameWrite(d);
    EXPECT_NE(slot, nullptr);
    slot->data.reset(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), slot->data.get());
    uint8_t *raw = slot->data.get();
    nw::CommitFrameWrite(d, static_cast<int>(bytes.size()), nw::Timeval{});
    return raw;
}

}  // namespace nwtest
