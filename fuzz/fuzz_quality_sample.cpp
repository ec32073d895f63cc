// The picture-format window's sample picture, from any file bytes: it loads
// as a whole 640 x 480 picture or not at all, with its message.
#include <cstdlib>
#include <fstream>

#include "dialogs/quality_preview.h"
#include "dialogs/quality_sample.h"
#include "fuzz_support.h"
#include "scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    std::ofstream("sample.bmp", std::ios::binary).write(reinterpret_cast<const char *>(data), size);
    const nw::QualitySample s = nw::LoadQualitySample("sample.bmp");
    if (s.problem.has_value() != s.bgr.empty()) std::abort();
    if (!s.bgr.empty() && s.bgr.size() != nw::kSampleBytes) std::abort();
    return 0;
}
