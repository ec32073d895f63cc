/*
 * Decides which folders playback reads from. PrepareCdMode cleans the command-line argument,
 * copies the index files of that folder into a private folder under the start folder, and switches
 * the sources over only if it found at least one; indexPath then leads readers to the copies.
 */
#include "app/app_folders.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace nw {
namespace fs = std::filesystem;

std::string AppFolders::indexPath(const std::string &fileName) const {
    if (indexFolder.empty()) return fileName;
    return indexFolder + "/" + fileName;
}

// Quotes go first, so a slash just before a closing quote still counts as trailing: "D:\rec\" in
// quotes becomes D:/rec. A lone "/" is kept.
std::string CleanFolderArgument(const std::string &argument) {
    std::string folder;
    for (char c : argument) {
        if (c == '"') continue;
        folder.push_back(c == '\\' ? '/' : c);
    }
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// The kind indexes the table unchecked and must be 0 to 3. Kind 0 of channel 3 gives
// timeLabels3.dat.
std::string IndexFileName(int kind, int channel) {
    static const char *const kFormats[kIndexFileKinds] = {"timeLabels%d.dat", "soundEvent%d",
                                                          "timeOffsets%d.dat", "soundTimeOffset%d"};
    char name[64];
    std::snprintf(name, sizeof name, kFormats[kind], channel);
    return name;
}

namespace {

// Copies source over destination when the source exists; otherwise removes
// the destination. True when the source existed. Failures are ignored.
bool BringOver(const fs::path &source, const fs::path &destination) {
    std::error_code ec;
    if (fs::is_regular_file(source, ec)) {
        fs::create_directories(destination.parent_path(), ec);
        // A read-only earlier copy must not stop the new one.
        if (fs::exists(destination, ec)) {
            fs::permissions(destination, fs::perms::owner_write, fs::perm_options::add, ec);
        }
        fs::copy_file(source, destination, fs::copy_options::overwrite_existing, ec);
        return true;
    }
    // A copy left from an earlier recording folder would otherwise be read as if it belonged to
    // this one.
    fs::remove(destination, ec);
    return false;
}

}  // namespace

AppFolders PrepareCdMode(const std::string &argument, const std::string &startFolder) {
    AppFolders folders;
    folders.startFolder = startFolder;
    const std::string folder = CleanFolderArgument(argument);
    if (folder.empty()) return folders;

    const fs::path source(folder);
    const fs::path copies = fs::path(startFolder) / kCdIndexFolder;

    // The result is ignored: this file alone does not make a folder playable.
    BringOver(source / "minuteswest", copies / "minuteswest");
    bool anyIndex = false;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        for (int kind = 0; kind < kIndexFileKinds; ++kind) {
            const std::string name = IndexFileName(kind, channel);
            // BringOver has to run for all 64 names, even after a hit, because it also removes
            // stale copies.
            if (BringOver(source / name, copies / name)) anyIndex = true;
        }
    }
    if (!anyIndex) return folders;  // nothing to play: the local recordings stay in use

    folders.cdFolder = folder;
    folders.playbackSource = kCdSource;
    folders.videoFolder = folder + "/video";
    folders.soundFolder = folder + "/sound";
    folders.indexFolder = (fs::path(startFolder) / kCdIndexFolder).string();
    return folders;
}

}  // namespace nw
