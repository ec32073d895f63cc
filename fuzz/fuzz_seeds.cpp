// Writes the seed corpus of every fuzz target with the program's own writers
// and the fake DVR: fuzz_seeds <output folder> <source folder>. Each target
// gets <output>/<target>/<name> files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "audio/audio_connect.h"
#include "audio/audio_socket.h"
#include "audio/g72x_frame.h"
#include "audio/gsm_codec.h"
#include "audio/sound_codec_table.h"
#include "audio/sound_file_format.h"
#include "connection/motion_wire.h"
#include "display/jpeg_coding.h"
#include "display/rtjpeg_delta.h"
#include "display/rtjpeg_test_pictures.h"
#include "fake_dvr/audio_server.h"
#include "fake_dvr/pos_server.h"
#include "fuzz_support.h"
#include "platform/byte_io.h"
#include "recordings/frame_record.h"
#include "recordings/key_events.h"
#include "recordings/movie_trailer.h"
#include "recordings/record_schedule.h"
#include "recordings/seek_index.h"
#include "session_streams.h"

namespace fs = std::filesystem;
using nwfuzz::Bytes;
using nwfuzz::PackParts;

namespace {

// Root of the corpus. main sets it before any seed function runs, because Seed and JpegPicture
// both build their paths from it.
fs::path gOut;

// Writes one corpus file, making the target's folder on first use. A second seed with the same
// target and name replaces the first.
void Seed(const std::string &target, const std::string &name, const Bytes &bytes) {
    fs::create_directories(gOut / target);
    nwfuzz::WriteFile((gOut / target / name).string(), bytes);
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A four-byte field for inputs whose target takes a number with in.u32(), such as a time or a
// shift.
Bytes U32(uint32_t v) {
    nw::ByteWriter w;
    w.u32(v);
    return w.take();
}

// A file that cannot be opened gives empty bytes, not an error, so a missing source file shows up
// as an empty part in the seed.
Bytes FileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    return Bytes(text.begin(), text.end());
}

// What a FILE-based writer wrote.
template <class Write>
Bytes Written(Write write) {
    // The length is the stream position after the write, so the writer must finish at the end of
    // its data. A failed ftell or a short read gives empty bytes. The rewind is also what allows
    // reading after writing on the same stream.
    std::FILE *f = std::tmpfile();
    write(f);
    std::fflush(f);
    const long n = std::ftell(f);
    Bytes out(static_cast<size_t>(n > 0 ? n : 0));
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
    return out;
}

void SessionSeeds() {
    const auto &profiles = nwfuzz::SessionProfiles();
    for (size_t i = 0; i < profiles.size(); ++i) {
        const Bytes handshake = nwfuzz::RecordHandshake(profiles[i]);
        const Bytes frames = nwfuzz::SeedFrames(profiles[i]);
        // The leading byte is the profile's index, so the order of SessionProfiles is part of the
        // seed format. The handshake seed holds the recorded handshake followed by the frames, the
        // other one the frames alone.
        const Bytes which = {static_cast<uint8_t>(i)};
        Seed("fuzz_handshake", "server" + std::to_string(i), Cat({which, handshake, frames}));
        Seed("fuzz_frame_messages", "frames" + std::to_string(i), Cat({which, frames}));
    }
}

// Makes three delta frames from one encoder and one block store. Both live outside the loop, so
// the frames form a sequence and must stay in this order.
std::vector<Bytes> RtjpegFrames(int w, int h, int quality) {
    auto encoder = nwtest::makeEncoder(w, h, quality, 2, 2);
    nw::RTjpegBlockStore store;
    nwtest::Yuv picture = nwtest::texturedPicture(w, h, 3);
    std::vector<Bytes> frames;
    for (int i = 0; i < 3; ++i) {
        // Each round paints one more block, at x = 0, 8 and 16 with brightness 60, 100 and 140, so
        // that every frame has a change to carry.
        nwtest::paintLumaBlock(picture, 8 * i, 0, static_cast<uint8_t>(60 + 40 * i));
        nw::RTjpegCompressYUV420(*encoder, picture.y(), picture.u(), picture.v(), store);
        Bytes frame;
        nw::RTjpegMakeDeltaFrame(*encoder, frame, store);
        frames.push_back(frame);
    }
    return frames;
}

// Encodes a repeating byte pattern (0, 13, 26 and so on, wrapping at 256) as a JPEG. The encoder
// writes to a path, so the picture passes through a temporary file in the output folder, which is
// removed to keep it out of the corpus.
Bytes JpegPicture(int w, int h) {
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
    const std::string path = (gOut / "picture.jpg").string();
    nw::writeJpegFile(pixels.data(), w, h, path, 60);
    Bytes b = FileBytes(path);
    fs::remove(path);
    return b;
}

void PictureSeeds() {
    Seed("fuzz_rtjpeg", "small", PackParts(RtjpegFrames(32, 16, 80)));
    Seed("fuzz_rtjpeg", "wide", PackParts(RtjpegFrames(64, 48, 200)));
    Seed("fuzz_jpeg", "small", JpegPicture(16, 8));
    // 33 x 17 is not a multiple of the 8-pixel JPEG block in either direction, so the last blocks
    // are only partly covered by the picture.
    Seed("fuzz_jpeg", "odd", JpegPicture(33, 17));
}

// Blobs differ only in their counts and sums: Blob(2) has 102 pixels and sums of 20 and 40, with
// the same rectangle as the others.
nw::MotionBlob Blob(int i) {
    nw::MotionBlob b;
    b.pixelCount = 100 + i;
    b.sumX = 10 * i;
    b.sumY = 20 * i;
    b.left = 1;
    b.top = 2;
    b.right = 3;
    b.bottom = 4;
    return b;
}

// Three frame records, each followed by a blob record for 0, 1 and 2 blobs in turn; the array must
// hold as many blobs as the last round asks for. Only the middle frame carries the motion flag.
Bytes FrameRecords(const Bytes &image) {
    const nw::MotionBlob blobs[2] = {Blob(1), Blob(2)};
    return Written([&](std::FILE *f) {
        for (int i = 0; i < 3; ++i) {
            nw::WriteFrameRecord(f, image.data(), static_cast<int32_t>(image.size()), 0x22,
                                 i == 1 ? nw::kFrameMotion : 0, 0, 12.5f);
            nw::WriteBlobRecord(f, blobs, i);
        }
    });
}

// The two files of one movie. The index offsets point into jmv, so the pair has to come from the
// same MakeMovie call.
struct Movie {
    Bytes jmv, seek;
};

// A closed movie of frames 100 ms apart from t0, with its index.
Movie MakeMovie(int32_t t0, const std::vector<Bytes> &images, int32_t version) {
    Movie m;
    nw::SeekIndex index;
    // The version goes into the index only; the frame records are written the same way for every
    // version.
    index.version = version;
    const nw::MotionBlob blob = Blob(0);
    m.jmv = Written([&](std::FILE *f) {
        for (int i = 0; i < 5; ++i) {
            nw::SeekEntry e;
            e.time = {t0, i * 100000};
            // Taken before the record is written, so the entry points at the record's first byte.
            // The temporary file starts empty, which makes this position the offset within jmv as
            // well.
            e.offset = static_cast<int32_t>(std::ftell(f));
            index.entries.push_back(e);
            // Images are reused in turn: three of them over five frames give 0, 1, 2, 0, 1. The
            // list must not be empty, or the remainder divides by zero.
            const Bytes &image = images[static_cast<size_t>(i) % images.size()];
            nw::WriteFrameRecord(f, image.data(), static_cast<int32_t>(image.size()), 0x22, 0, 0, 10.0f);
            nw::WriteBlobRecord(f, &blob, i % 2);
        }
        nw::ByteWriter w;
        nw::MovieTrailer t;
        // One default event, so the trailer's event list is not empty.
        t.events.push_back({});
        nw::WriteMovieTrailer(w, t);
        std::fwrite(w.data().data(), 1, w.data().size(), f);
    });
    m.seek = nw::SerializeSeekIndex(index);
    return m;
}

// Two recordings, numbers 0 and 1, start at t0 and t0 + 1 and last half a second each. They match
// the two movies made for the same times, whose five frames cover the first 0.4 seconds.
Bytes KeyEvents(int32_t t0) {
    nw::KeyEventList list;
    for (int32_t n = 0; n < 2; ++n) {
        nw::RecordedFileEntry e = nw::MakeKeyEventEntry(n, {t0 + n, 0}, nw::kEntryRecording);
        e.end = {t0 + n, 500000};
        list.push_back(e);
    }
    // The motion entry starts 0.2 seconds into the first recording but comes last, so the list is
    // not in time order.
    list.push_back(nw::MakeKeyEventEntry(7, {t0, 200000}, nw::kEntryMotion));
    return nw::SerializeKeyEvents(list);
}

// Two records of five 32-bit numbers, 40 bytes in all. They are keyed t0 and t0 + 1, share the
// value 3600, and differ otherwise only in the last number, 0 and then 1.
Bytes TimeOffsets(int32_t t0) {
    nw::ByteWriter w;
    for (int32_t k : {t0, t0 + 1}) {
        w.i32(k);
        w.i32(0);
        w.i32(3600);
        w.i32(0);
        w.i32(k == t0 ? 0 : 1);
    }
    return w.take();
}

void RecordingSeeds() {
    const int32_t t0 = 1700000000;
    const Bytes image = JpegPicture(16, 8);
    // Byte 0 picks the frame reader and v one of its five versions, so the same records are read
    // under every version.
    for (uint8_t v = 0; v < 5; ++v)
        Seed("fuzz_recording_files", "frames" + std::to_string(v), Cat({Bytes{0, v}, FrameRecords(image)}));
    const Movie m = MakeMovie(t0, {image}, nw::kLastJpegVersion);
    Seed("fuzz_recording_files", "seek", Cat({Bytes{1}, m.seek}));
    Seed("fuzz_recording_files", "trailer", Cat({Bytes{2}, m.jmv}));
    // 3600 is the shift that the key-event reader takes from the input ahead of the file's bytes.
    Seed("fuzz_recording_files", "keyevents", Cat({Bytes{3}, U32(3600), KeyEvents(t0)}));
    nw::RecordSchedule schedule;
    nw::RecordScheduleEntry daily;
    daily.start = {t0, 0};
    daily.end = {t0 + 3600, 0};
    daily.fps = 5.0f;
    daily.flags = nw::kScheduleRecord | nw::kScheduleDaily;
    // Same hour as the daily entry but without the daily flag, so that rolling the schedule
    // forward meets both kinds.
    nw::RecordScheduleEntry once = daily;
    once.flags = nw::kScheduleRecord | nw::kScheduleMotionOnly;
    schedule.entries = {daily, once};
    // The current time is t0 + 200000 s, two days and 27200 s after the start, so both one-hour
    // entries have already ended when the schedule is rolled forward.
    Seed("fuzz_recording_files", "schedule",
         Cat({Bytes{4}, U32(t0 + 200000), U32(0), nw::SerializeRecordSchedule(schedule)}));
    // PackParts puts a length before the minuteswest text and lets the time offsets run to the
    // end, just as ZoneFiles splits them.
    Seed("fuzz_recording_files", "zones",
         Cat({Bytes{5}, PackParts({Bytes{'4', '2', '0', '\n'}, TimeOffsets(t0)})}));

    // Starts one second after the first movie, whose last frame is at 0.4 s, which leaves a gap
    // between the two.
    const Movie next = MakeMovie(t0 + 1, {image}, nw::kLastJpegVersion);
    const Bytes parts =
        PackParts({m.jmv, m.seek, next.jmv, next.seek, KeyEvents(t0), TimeOffsets(t0), Bytes{'4', '8', '0'}});
    // The time lies 0.1 s into the first movie, exactly on its second frame; the next seed's 0.3 s
    // falls on the fourth.
    Seed("fuzz_movie_reader", "local", Cat({Bytes{0}, U32(t0), U32(100000), parts}));
    Seed("fuzz_movie_reader", "set", Cat({Bytes{1}, U32(t0), U32(300000), parts}));
    const std::vector<Bytes> rtjpeg = RtjpegFrames(32, 16, 80);
    // The three delta frames repeat within a movie, so its fourth frame is the first image again,
    // coming after the third.
    const Movie r0 = MakeMovie(t0, rtjpeg, 4005012);
    const Movie r1 = MakeMovie(t0 + 1, rtjpeg, 4005012);
    // The start-up check: whole movies, a torn index tail, a movie cut off before its trailer.
    Bytes torn = next.seek;
    torn.insert(torn.end(), {1, 2, 3, 4, 5, 6, 7});
    Bytes cut = next.jmv;
    // Takes 15 bytes off the end. The size check keeps the unsigned subtraction from wrapping on a
    // shorter movie.
    cut.resize(cut.size() > 15 ? cut.size() - 15 : 0);
    Seed("fuzz_key_event_check", "whole",
         Cat({U32(t0 + 100000), U32(t0),
              PackParts({m.jmv, m.seek, next.jmv, next.seek, KeyEvents(t0), Bytes{}})}));
    // The second movie and its index are the damaged ones, and the key-event part is empty; the
    // first movie stays whole.
    Seed("fuzz_key_event_check", "damaged",
         Cat({U32(t0 + 100000), U32(t0), PackParts({m.jmv, m.seek, cut, torn, Bytes{}, Bytes{}})}));
    Seed("fuzz_movie_reader", "rtjpeg",
         Cat({Bytes{0}, U32(t0), U32(200000),
              PackParts({r0.jmv, r0.seek, r1.jmv, r1.seek, KeyEvents(t0), Bytes{}, Bytes{}})}));
}

// Builds a sound file as header, frames with a time mark before every framesPerSync-th one, and an
// end mark. Frames count as 20 ms: with 12 frames and 5 per sync, marks stand before frames 0, 5
// and 10 at 0, 100000 and 200000 microseconds, and the end mark says 240000. framesPerSync must
// not be zero. Microseconds are not carried into seconds, so keep the file below 50 frames.
Bytes SoundFile(const nw::SoundFileHeader &h, int frames, int32_t t0) {
    Bytes out = nw::SerializeSoundFileHeader(h);
    for (int k = 0; k < frames; ++k) {
        if (k % h.framesPerSync == 0) {
            const int64_t us = int64_t{k} * 20000;
            const Bytes mark = nw::SerializeSoundMark('\n', 'z', {t0, static_cast<int32_t>(us)});
            out.insert(out.end(), mark.begin(), mark.end());
        }
        const Bytes frame = nwtest::TestSoundFrame(h.frameBytes, k, h.codecType == 0);
        out.insert(out.end(), frame.begin(), frame.end());
    }
    const Bytes end = nw::SerializeSoundMark('e', 'e', {t0, frames * 20000});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

void SoundSeeds() {
    const int32_t t0 = 1700000000;
    for (int type : {0, 1, 4, 5}) {
        const nw::SoundCodecInfo *info = nw::FindSoundCodec(type);
        // A type without an entry in the codec table gets no seeds, and the others go on.
        if (info == nullptr) continue;
        nw::SoundFileHeader h;
        h.version = 4005012;
        h.codecType = type;
        h.frameBytes = info->frameBytes;
        h.framesPerSync = 5;
        h.start = {t0, 0};
        nw::SoundEventRecord r;
        r.number = 0;
        r.start = {t0, 0};
        // Twelve frames of 20 ms, the same end time as the file's end mark.
        r.end = {t0, 240000};
        const Bytes file = SoundFile(h, 12, t0);
        Seed("fuzz_sound_files", "type" + std::to_string(type),
             Cat({U32(t0), U32(100000), PackParts({file, nw::SerializeSoundEvents({r})})}));

        // Coded frames of silence and a tone.
        Bytes frames;
        uint8_t input[320];
        for (int i = 0; i < 320; ++i) input[i] = static_cast<uint8_t>(i * 37);
        if (type == 0) {
            nw::GsmCodec gsm;
            int16_t pcm[160];
            // A rising ramp from -12000 to 11850, which stays inside the 16-bit range.
            for (int i = 0; i < 160; ++i) pcm[i] = static_cast<int16_t>(i * 150 - 12000);
            uint8_t frame[33];
            gsm.Encode(pcm, frame);
            frames.assign(frame, frame + 33);
        } else {
            nw::G72xState state(info->codeBits);
            uint8_t frame[nw::kMaxSoundFrameBytes] = {};
            const int n = nw::EncodeG72xFrame(input, 320, frame, type, state);
            frames.assign(frame, frame + n);
        }
        // The first byte is the codec type and the second the length of one frame. The frame is
        // stored twice, so the ring decoder gets a second one with the state left by the first,
        // while the length byte limits the ADPCM decoder to a single frame.
        Seed("fuzz_sound_codecs", "type" + std::to_string(type),
             Cat({Bytes{static_cast<uint8_t>(type), static_cast<uint8_t>(frames.size())}, frames, frames}));
    }

    // The same order as a live stream: header, twelve frames, end marker.
    nwtest::FakeSoundStream stream = nwtest::TestSoundStream(12, 5);
    Bytes body = nwtest::EncodeSoundHeader(stream);
    for (int k = 0; k < 12; ++k) {
        const Bytes f = nwtest::EncodeSoundFrame(stream, k);
        body.insert(body.end(), f.begin(), f.end());
    }
    const Bytes end = nwtest::EncodeEndMarker(stream);
    body.insert(body.end(), end.begin(), end.end());
    Seed("fuzz_sound_stream", "stream", body);

    nwtest::AudioDvrProfile p;
    p.source = 0;
    p.expectStart = false;
    // The fake server plays its opening script to a real client, the lambda, and the recording
    // becomes the seed. The client's own result is dropped. The name and password only go to this
    // local server.
    const Bytes opening = nwfuzz::RecordServer(nwtest::AudioOpeningScript(p), [](int port) {
        nw::AudioConnectParams params;
        params.host = "127.0.0.1";
        params.port = port;
        params.clientId = 77;
        params.userName = "admin";
        params.password = "secret";
        params.mode = 0;
        params.clientVersion = 4005012;
        std::unique_ptr<nw::AudioSocket> socket;
        nw::AudioServerInfo info;
        nw::AudioConnect(params, nullptr, socket, info);
    });
    nw::SoundEventRecord r;
    r.start = {t0, 0};
    r.end = {t0 + 10, 0};
    const Bytes index = nw::SerializeSoundEvents({r});
    // The index has its length in front because more follows it; the sound stream comes last and
    // runs to the end of the input.
    Seed("fuzz_audio_session", "listen",
         Cat({Bytes{0}, opening, Bytes{'k'}, U32(0), U32(static_cast<uint32_t>(index.size())), index,
              Bytes{'l'}, U32(0), body}));
}

void TextSeeds(const fs::path &source) {
    const fs::path test = source / "tests/skinning/skin";
    Seed("fuzz_skin_files", "test", PackParts({FileBytes(test / "skin.ini"), FileBytes(test / "skin.ena")}));
    const fs::path shipped = source / "src/app/default_skin";
    // Takes every folder below the default skin that has a skin.ini and names the seed after the
    // folder, so two folders of the same name would share one file. The iterator throws if the
    // folder does not exist, so the source argument must be the root of the source tree.
    for (const auto &entry : fs::recursive_directory_iterator(shipped)) {
        if (entry.path().filename() != "skin.ini") continue;
        const fs::path ena = entry.path().parent_path() / "skin.ena";
        // A skin without skin.ena still gets its second part, left empty, so the input keeps the
        // two-part form.
        Seed("fuzz_skin_files", "default-" + entry.path().parent_path().filename().string(),
             PackParts({FileBytes(entry.path()), fs::exists(ena) ? FileBytes(ena) : Bytes{}}));
    }
    int i = 0;
    for (const char *tree : {"(1)", "((1)&(!(4)))", "((2)|(3)|((5)&(6)))", "(!((1)|(2)))"}) {
        const std::string t = tree;
        Seed("fuzz_enable_tree", "tree" + std::to_string(i++), Bytes(t.begin(), t.end()));
    }
    const std::string settings =
        "captureDevice=hw:1,0\nplaybackDevice=default\nwatermarkKey=00112233445566778899aabbccddeeff\n";
    Seed("fuzz_settings", "settings", Bytes(settings.begin(), settings.end()));
    i = 0;
    for (const char *reply : {"HTTP/1.0 200 OK\r\n\r\n10.20.30.40 5005 5006\r\n",
                              "HTTP/1.0 200 OK\nError: no such name\n", "10.0.0.1\n10.0.0.2\n"}) {
        const std::string t = reply;
        Seed("fuzz_lookup_reply", "reply" + std::to_string(i++), Bytes(t.begin(), t.end()));
    }
    const std::string presets =
        "Front desk\r\nLobby and garage\r\n0*Lobby*2*0.500000*5*Garage*0*1.000000*\r\n"
        "Empty\r\n\r\n\r\n";
    Seed("fuzz_presets", "presets", Bytes(presets.begin(), presets.end()));
    // Quality samples: a 1-bit 640 x 480 picture with its two colours, and a
    // 24-bit one of the wrong size.
    auto bmp = [](int32_t w, int32_t h, uint16_t bits, const Bytes &palette, const Bytes &rows) {
        // Appends the lowest n bytes of v, lowest first, as BMP headers store their numbers.
        auto le = [](Bytes &b, uint32_t v, int n) {
            for (int k = 0; k < n; ++k) b.push_back(static_cast<uint8_t>(v >> (8 * k)));
        };
        Bytes f = {'B', 'M'};
        // The pixels start behind the 14-byte file header, the 40-byte info header and the
        // palette. With two colours of four bytes each that is 54 + 8 = 62.
        const uint32_t offset = 54 + static_cast<uint32_t>(palette.size());
        for (uint32_t v : {offset + static_cast<uint32_t>(rows.size()), 0u, offset, 40u}) le(f, v, 4);
        le(f, static_cast<uint32_t>(w), 4);
        le(f, static_cast<uint32_t>(h), 4);
        le(f, 1, 2);
        le(f, bits, 2);
        // No compression, the size of the pixel data, the resolution both ways, the number of
        // palette colours, and 0 for the important colours.
        for (uint32_t v : {0u, static_cast<uint32_t>(rows.size()), 2835u, 2835u,
                           static_cast<uint32_t>(palette.size() / 4), 0u})
            le(f, v, 4);
        f.insert(f.end(), palette.begin(), palette.end());
        f.insert(f.end(), rows.begin(), rows.end());
        return f;
    };
    // 640 pixels of one bit fill 80 bytes, already a multiple of four, so the rows need no
    // padding: 80 * 480 bytes in all.
    Seed("fuzz_quality_sample", "mono",
         bmp(640, 480, 1, {0, 0, 0, 0, 255, 255, 255, 0}, Bytes(80 * 480, 0x5A)));
    // Two 24-bit pixels take 6 bytes, padded to 8 per row, so two rows make 16.
    Seed("fuzz_quality_sample", "small", bmp(2, 2, 24, {}, Bytes(16, 0x80)));
    // Two regions (the second locked, over the first) and an index past them.
    nw::WireMotionRegionSet regions;
    // Counts from zero, so 1 is the second region; the 7 set further down lies past both.
    regions.selected = 1;
    regions.regions.push_back({8, 0, 128, {{10, 20, 30, 40}, {35, 50, 20, 20}}});
    regions.regions.push_back({4, 1, 200, {{20, 30, 30, 30}}});
    Seed("fuzz_motion_regions", "regions", nw::EncodeRegionSet(regions));
    regions.selected = 7;
    Seed("fuzz_motion_regions", "selected_past_the_end", nw::EncodeRegionSet(regions));
}

// The POS answers as the fake POS server sends them, behind the byte that
// picks the reader.
void PosSeeds() {
    namespace t = nwtest;
    // Two batches in one answer, the second marked as the last. Its record is dated 86400 s, one
    // day, after the first. Readers 0 and 1 both get these same bytes.
    const Bytes search = Cat({t::PosBatch(0x5,
                                          {t::PosRecord(1, 1700000000, 0, 0, 12.5f),
                                           t::PosRecord(0x2000000, 1700000001, 0, 0, 0.0f, "ITEM 2.00")},
                                          false),
                              t::PosBatch(0x8, {t::PosRecord(2, 1700086400, 0, 1, 0.0f)}, true)});
    Seed("fuzz_pos_streams", "search", Cat({{0}, search}));
    Seed("fuzz_pos_streams", "search-marks", Cat({{1}, search}));
    Seed("fuzz_pos_streams", "report",
         Cat({{2},
              t::PosReportPredefined(1700000000, 0, 0, 3),
              t::PosReportPrice(1700000001, 0, 0, 20.0f),
              t::PosReportString(1700000002, 0, 1, "NO SALE"),
              t::PosReportEnd()}));
    Seed("fuzz_pos_streams", "rules", Cat({{3}, t::PosRulesAnswerBytes(0x24, {{5.0f, 7.5f}}, {"VOID"})}));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <output folder> <source folder>\n");
        return 2;
    }
    // Made absolute so that the seeds still land in the same place if the working directory
    // changes while they are being made.
    gOut = fs::absolute(argv[1]);
    fs::create_directories(gOut);
    SessionSeeds();
    PictureSeeds();
    RecordingSeeds();
    SoundSeeds();
    TextSeeds(argv[2]);
    PosSeeds();
    return 0;
}
