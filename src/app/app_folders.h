// The program-wide folders and the playback source set at start-up, and the
// preparation of the folder (CD) mode from the command line.
#pragma once

#include <string>

namespace nw {

constexpr char kLocalSource[] = "__local__";
constexpr char kCdSource[] = "__cd__";
// Where the copies of a recording folder's index files are kept, inside the
// start folder and apart from this client's own local indexes.
constexpr char kCdIndexFolder[] = "cdIndex";
constexpr int kChannelCount = 16;

struct AppFolders {
    std::string startFolder;                    // current folder when the program starts
    std::string playbackSource = kLocalSource;  // "__local__" or "__cd__"
    std::string videoFolder = "video";          // stem of the movie folders
    std::string soundFolder = "sound";          // stem of the sound folders
    std::string cdFolder;                       // the folder given on the command line ("" none)
    // Folder of the index files the playback side reads: "" (the start folder)
    // for local recordings, else the private copy folder of the recording folder.
    std::string indexFolder;

    bool cdMode() const { return playbackSource == kCdSource; }
    // Path of an index file (for example "timeLabels3.dat") for the current source.
    std::string indexPath(const std::string &fileName) const;
};

// The command-line argument with every '"' removed and one trailing '/' or
// '\\' removed; backslashes become '/'.
std::string CleanFolderArgument(const std::string &argument);

// The four index files of a channel, in the order they are brought over.
std::string IndexFileName(int kind, int channel);
constexpr int kIndexFileKinds = 4;

// Prepares the folder mode for the argument. The given folder is only read:
// its zone file and the index files of the sixteen channels are copied into
// the start folder's private copy folder (a copy of a file the folder lacks is
// removed there). The start folder's own index files are never touched. When
// not one index file exists in the folder, the local source stays in use.
AppFolders PrepareCdMode(const std::string &argument, const std::string &startFolder);

}  // namespace nw
