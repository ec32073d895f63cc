// Window and control shapes made from skin pictures at skin load: a typical
// window mask and the worst case of alternating pixels.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include "skinning/region.h"

namespace {

void BM_WindowMask(benchmark::State &state) {
    QImage mask(1024, 768, QImage::Format_RGB32);
    mask.fill(Qt::black);
    QPainter painter(&mask);
    painter.setBrush(Qt::white);
    // Both circles are 400 across and centred on opposite corners of the picture, (0, 0) and
    // (1024, 768), so only a quarter of each falls inside.
    painter.drawEllipse(QRect(-200, -200, 400, 400));
    painter.drawEllipse(QRect(824, 568, 400, 400));
    // Painting has to be finished before the loop reads the mask.
    painter.end();
    for (auto _ : state) {
        auto region = nw::BitmapToRegion(mask, nw::MakeColourRef(255, 255, 255), 0, nullptr, 0, 0, false);
        benchmark::DoNotOptimize(region);
    }
}
BENCHMARK(BM_WindowMask)->Unit(benchmark::kMillisecond);

void BM_AlternatingPixels(benchmark::State &state) {
    QImage mask(1024, 768, QImage::Format_RGB32);
    for (int y = 0; y < mask.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(mask.scanLine(y));
        // White where x + y is odd, so no two white pixels touch along a row or column: 512 runs
        // of one pixel in each row, 393,216 in the picture.
        for (int x = 0; x < mask.width(); ++x) row[x] = ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000;
    }
    for (auto _ : state) {
        auto region = nw::BitmapToRegion(mask, nw::MakeColourRef(255, 255, 255), 0, nullptr, 0, 0, false);
        benchmark::DoNotOptimize(region);
    }
}
BENCHMARK(BM_AlternatingPixels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
