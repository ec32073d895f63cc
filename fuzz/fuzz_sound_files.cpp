// Sound files and their index: a file opened, read and decoded frame by
// frame, seeked to a time the input gives, and found through the index.
#include <filesystem>

#include "audio/sound_codec_table.h"
#include "audio/sound_file_format.h"
#include "audio/sound_file_reader.h"
#include "fuzz_support.h"
#include "scratch_folder.h"

// The first eight bytes are the time to look for, then come the sound file, behind its length, and
// the index.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    nwfuzz::EnterEmptyScratchFolder();
    nwfuzz::Input in(data, size);
    const nw::Timeval at{static_cast<int32_t>(in.u32()), static_cast<int32_t>(in.u32())};
    const std::vector<nwfuzz::Bytes> parts = nwfuzz::SplitParts(in, 2);
    nw::SoundFileHeader header;
    nw::ParseSoundFileHeader(parts[0].data(), parts[0].size(), header);
    nw::ParseSoundEvents(parts[1]);

    // Both files are written under the names this set gives, because FindSoundFileAt gets the same
    // set below.
    const nw::SoundFileSet set;
    std::filesystem::create_directories(nw::SoundFolderPath(set.soundBase, 0));
    const std::string path = nw::SoundFilePath(set.soundBase, 0, 0);
    nwfuzz::WriteFile(path, parts[0]);
    nwfuzz::WriteFile(set.indexStem + "0", parts[1]);

    int16_t samples[nw::kMaxDecodedSamples];
    int count = 0;
    nw::SoundReaderPtr r = nw::OpenSoundFile(path);
    // The reader is moved into each call and handed back; a null one ends the loop, and 200 frames
    // is the limit.
    for (int i = 0; i < 200 && r; ++i) r = nw::ReadAndDecodeSoundFrame(std::move(r), samples, &count);
    // Opened afresh, since the loop above has used up the first reader.
    r = nw::SeekSoundTime(nw::OpenSoundFile(path), at);
    for (int i = 0; i < 20 && r; ++i) r = nw::ReadAndDecodeSoundFrame(std::move(r), samples, &count);
    r = nw::FindSoundFileAt(at, 0, set);
    if (r) r = nw::ReadAndDecodeSoundFrame(std::move(r), samples, &count);
    return 0;
}
