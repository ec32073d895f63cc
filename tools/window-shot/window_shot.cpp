// nightwarden-window-shot <title> <png> <timeout ms>
// Waits until a top-level window whose name is <title> is mapped and shows a
// non-uniform picture, saves the whole screen to <png>, then sends the window
// the window manager's close request. Exit status 0 on success.
// Qt first: the X headers define names Qt uses.
#include <QImage>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Prefers _NET_WM_NAME and falls back to WM_NAME; a window with neither gives an empty string. The
// property's bytes are copied without conversion, so the title must match byte for byte.
std::string WindowName(Display *d, Window w) {
    XTextProperty prop;
    std::string name;
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetTextProperty(d, w, &prop, netName) && prop.value != nullptr) {
        name.assign(reinterpret_cast<char *>(prop.value), prop.nitems);
        XFree(prop.value);
    } else if (XGetWMName(d, w, &prop) && prop.value != nullptr) {
        name.assign(reinterpret_cast<char *>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return name;
}

// Searches depth first, testing a window before its children, and returns 0 when nothing matches.
// A match that is not viewable does not end the search, which goes on below it and then among its
// siblings.
Window Find(Display *d, Window w, const std::string &title) {
    if (WindowName(d, w) == title) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && found == 0; ++i) found = Find(d, children[i], title);
    // Xlib allocated the list, so it is freed whether or not a child matched.
    if (children != nullptr) XFree(children);
    return found;
}

QImage Grab(Display *d) {
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage *x = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    // The null image tells the caller that there was no picture this time.
    if (x == nullptr) return {};
    QImage image(a.width, a.height, QImage::Format_RGB32);
    for (int y = 0; y < a.height; ++y)
        for (int i = 0; i < a.width; ++i) {
            const unsigned long p = XGetPixel(x, i, y);
            // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7, so 0x336699
            // gives 0x33, 0x66, 0x99.
            image.setPixel(i, y, qRgb((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
        }
    XDestroyImage(x);
    return image;
}

// Counts sampled pixels that differ from the top left one, not distinct colours. Sampling each
// seventh pixel both ways, a 1920x1080 screen gives 275 x 155 = 42625 samples. The image must not
// be null.
int Colours(const QImage &image) {
    QRgb first = image.pixel(0, 0);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first) ++differing;
    return differing;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <title> <png> <timeout ms>\n", argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    // The steady clock keeps the timeout unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::atoi(argv[3]));
    Display *d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "window-shot: no X display\n");
        return 1;
    }
    Window w = 0;
    QImage shot;
    // The deadline is tested only between passes, so a pass begun just before it still runs to its
    // end.
    while (std::chrono::steady_clock::now() < deadline) {
        w = Find(d, DefaultRootWindow(d), title);
        if (w != 0) {
            // Give the window time to paint, then take the picture once it
            // shows more than one colour.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            shot = Grab(d);
            if (!shot.isNull() && Colours(shot) > 1000) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (w == 0 || shot.isNull()) {
        std::fprintf(stderr, "window-shot: no window \"%s\" appeared\n", title.c_str());
        XCloseDisplay(d);
        return 1;
    }
    // The result is kept until the end, so the window is asked to close even when saving fails.
    const bool saved = shot.save(QString::fromLocal8Bit(argv[2]));
    XEvent e;
    std::memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    // Format 32 means the data is read as longs, the l member filled below.
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window.
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    return saved ? 0 : 1;
}
