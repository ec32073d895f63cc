// Checks a screenshot of the main window on the default 1024x768 skin at the
// top-left of the screen: the title bar, the accent mark, the black video
// area and the grey pane borders.
#include <QColor>
#include <QImage>
#include <cstdio>
#include <cstdlib>

namespace {

bool Near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

int failures = 0;

void Expect(bool ok, const char *what, QColor seen) {
    if (!ok) {
        std::fprintf(stderr, "shot-check: %s (seen %d,%d,%d)\n", what, seen.red(), seen.green(), seen.blue());
        ++failures;
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    const QImage shot(QString::fromLocal8Bit(argv[1]));
    if (shot.isNull() || shot.width() < 1024 || shot.height() < 768) {
        std::fprintf(stderr, "shot-check: no screenshot of the screen\n");
        return 1;
    }
    const QColor accent = shot.pixelColor(14, 16);
    Expect(Near(accent, QColor(58, 160, 255), 40), "the accent mark of the title bar", accent);
    const QColor bar = shot.pixelColor(500, 28);
    Expect(bar.lightness() < 60, "a dark title bar", bar);
    const QColor idle = shot.pixelColor(6 + 154 + 30, 36 + 30);  // pane 1, not selected
    Expect(idle.lightness() < 20, "the black video area", idle);
    const QColor border = shot.pixelColor(20, 36 + 115);  // between panes 0 and 2
    Expect(Near(border, QColor(160, 160, 160), 8), "the grey pane border", border);
    const QColor panel = shot.pixelColor(800, 120);
    Expect(panel != shot.pixelColor(1200, 900), "the skin's panels beside the screen's background", panel);
    return failures == 0 ? 0 : 1;
}
