/*
 * Turns a dial-up entry into the text files that pppd and chat read, runs pppd as a child process
 * and follows it through a log pipe. WriteEntry comes first, since Dial starts pppd on the options
 * file it leaves; Dial adds the chat script and the account file. No thread watches the child: the
 * state moves on when a caller polls, which drains the pipe and collects an exit. HangUp ends the
 * child, or a pppd found through its pid file. The mutex guards the child, pipe, state and error;
 * the private helpers expect it to be held already.
 */
#include "connection/ppp_dialer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/replace_file.h"

extern char **environ;

namespace nw {
namespace {

// Counts the number as typed, blanks included.
constexpr size_t kMaxPhoneLength = 64;
// The time between the polite signal and the forced kill. HangUp holds the lock meanwhile, so a
// poll from another thread can wait this long.
constexpr int kHangUpWaitMs = 3000;

// A word of a pppd options file: in double quotes, with '\' and '"'
// escaped; line breaks cannot be kept in an option and are dropped.
std::string PppQuote(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n' || c == '\r') continue;
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A word for the shell that runs pppd's connect command.
std::string ShellQuote(const std::string &text) {
    // Nothing can be escaped inside single quotes, so a quote in the text closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string WithoutBlanks(const std::string &text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

// The paths are read by other processes, so they must not depend on a working directory. When the
// path cannot be resolved it comes back as given.
std::string Absolute(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Mode 0600 matters most for the account file, which holds the password in plain text.
bool WriteText(const std::string &path, const std::string &text) {
    return ReplaceFileWithMode(path, std::vector<uint8_t>(text.begin(), text.end()), 0600);
}

// Signal 0 tests for the process without disturbing it. The pid must be positive, since kill takes
// 0 and negative values as process groups. A process this user may not signal also counts as not
// alive.
bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

}  // namespace

bool IsDialableNumber(const std::string &phone) {
    static const std::string allowed = "0123456789 +-().,*#PTWptw";
    // A number of blanks alone is refused here, as it would leave a dial command without digits.
    if (phone.size() > kMaxPhoneLength || WithoutBlanks(phone).empty()) return false;
    return phone.find_first_not_of(allowed) == std::string::npos;
}

std::string PppOptionsText(const DialEntry &entry, const std::string &chatScriptPath, const PppPaths &paths) {
    std::string t =
        "# The dial-up entry \"" + WithoutBlanks(entry.name) + "\" of Nightwarden: the line to a DVR.\n";
    t += PppQuote(entry.deviceName) + "\n";
    t += std::to_string(paths.baud) + "\n";
    t += "modem\ncrtscts\nlock\n";
    // Two parsers read this line, so it is quoted twice, inner one first: each path for the shell,
    // then the whole command as one word for pppd.
    t += "connect " + PppQuote(ShellQuote(paths.chat) + " -v -f " + ShellQuote(chatScriptPath)) + "\n";
    t += "noauth\nnoipdefault\n";
    // These two compressions are on in pppd unless refused, so a line is written when the bit is
    // clear; the gateway choice is spelled out either way.
    t += entry.options & kDialOptionIpHeaderCompression ? "" : "novj\n";
    t += entry.options & kDialOptionRemoteDefaultGateway ? "defaultroute\n" : "nodefaultroute\n";
    t += entry.options & kDialOptionSoftwareCompression ? "" : "noccp\n";
    // The link name makes pppd write a pid file named after it, which PidOfLink looks for.
    t += std::string("linkname ") + kPppLinkName + "\n";
    return t;
}

std::string ChatScriptText(const std::string &phone) {
    // The ABORT strings end the dial early; after them come pairs of a reply to expect and a text
    // to send. Blanks leave the number because chat splits words at them: "555 0100" must go out
    // as ATDT5550100, or 0100 would be taken for the next expected reply.
    return "ABORT BUSY\n"
           "ABORT \"NO CARRIER\"\n"
           "ABORT \"NO DIALTONE\"\n"
           "ABORT \"NO ANSWER\"\n"
           "ABORT ERROR\n"
           "TIMEOUT 60\n"
           "\"\" ATZ\n"
           "OK ATDT" +
           WithoutBlanks(phone) +
           "\n"
           "CONNECT \"\"\n";
}

std::string PppAccountText(const std::string &user, const std::string &password) {
    return "user " + PppQuote(user) + "\npassword " + PppQuote(password) + "\n";
}

std::string PppErrorText(int code) {
    // Cases 1 to 19 are pppd's exit statuses; the dialer's own codes start at 100 and so stay
    // clear of them.
    switch (code) {
    case 1: return "An immediately fatal error of some kind occurred.";
    case 2: return "An error was detected in processing the options given.";
    case 3: return "The PPP daemon is not setuid-root and the invoking user is not root.";
    case 4: return "The kernel does not support PPP.";
    case 5: return "The PPP daemon was told to end.";
    case 6: return "The serial port could not be locked.";
    case 7: return "The serial port could not be opened.";
    case 8: return "The connect script failed.";
    case 9: return "The pty command could not be run.";
    case 10: return "The PPP negotiation failed.";
    case 11: return "The peer system failed or refused to authenticate itself.";
    case 12: return "The link was terminated because it was idle.";
    case 13: return "The link was terminated because the connect time limit was reached.";
    case 14: return "Callback was negotiated and an incoming call should arrive shortly.";
    case 15: return "The link was terminated because the peer is not responding to echo requests.";
    case 16: return "The link was terminated by the modem hanging up.";
    case 17: return "The PPP negotiation failed because serial loopback was detected.";
    case 18: return "The init script failed.";
    case 19: return "We failed to authenticate ourselves to the peer.";
    case kPppErrorBadNumber: return "The phone number holds characters a modem cannot dial.";
    case kPppErrorNotStarted: return "The PPP daemon could not be started.";
    default: return "PPP error " + std::to_string(code);
    }
}

int PppStateOfLogLine(const std::string &line) {
    // Matches anywhere in the line, so a prefix before the message does no harm. The two spaces
    // after "local" are how pppd prints it, and the match fails without both.
    if (line.find("local  IP address") != std::string::npos) return kDialStateConnected;
    if (line.find("authentication succeeded") != std::string::npos) return 14;
    if (line.find("Connect: ppp") != std::string::npos ||
        line.find("Using interface ppp") != std::string::npos)
        return 4;
    if (line.find("Serial connection established") != std::string::npos) return 3;
    return -1;
}

PppDialer::PppDialer(PppPaths paths) : paths_(std::move(paths)) {}

PppDialer::~PppDialer() {
    // A link that this object did not start is left running. The check reads the child without the
    // lock, so no other call may be under way during destruction.
    if (child_ > 0) HangUp(kDialEntryName);
}

std::string PppDialer::optionsPath() const {
    return Absolute(paths_.folder + "/" + kPppLinkName + ".options");
}
std::string PppDialer::chatPath() const { return Absolute(paths_.folder + "/" + kPppLinkName + ".chat"); }
std::string PppDialer::accountPath() const {
    return Absolute(paths_.folder + "/" + kPppLinkName + ".account");
}

std::optional<std::vector<DialDevice>> PppDialer::Devices() {
    // A modem named in the settings is returned without looking whether the device exists.
    if (!paths_.modem.empty()) return std::vector<DialDevice>{{"modem", paths_.modem}};
    std::error_code ec;
    std::filesystem::directory_iterator it(paths_.devFolder, ec);
    // No value means the folder could not be read; an empty list means it was read and held no
    // modem.
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (const auto &e : it) {
        const std::string n = e.path().filename().string();
        if (n.rfind("ttyACM", 0) == 0 || n.rfind("ttyUSB", 0) == 0) names.push_back(e.path().string());
    }
    // Directory order is not fixed, so sorting keeps the list the same between calls. It compares
    // text: ttyUSB10 comes before ttyUSB2.
    std::sort(names.begin(), names.end());
    std::vector<DialDevice> devices;
    for (const std::string &n : names) devices.push_back({"modem", n});
    return devices;
}

// The name is ignored, since one dialer keeps one entry; the options file stands for it.
bool PppDialer::EntryExists(const std::string &) {
    std::error_code ec;
    return std::filesystem::exists(optionsPath(), ec);
}

bool PppDialer::WriteEntry(const DialEntry &entry) {
    std::lock_guard<std::mutex> g(lock_);
    std::error_code ec;
    // A failure here is not reported by itself; it shows when the file cannot be written.
    std::filesystem::create_directories(paths_.folder, ec);
    ::chmod(paths_.folder.c_str(), 0700);
    entry_ = entry;
    return WriteText(optionsPath(), PppOptionsText(entry_, chatPath(), paths_));
}

bool PppDialer::SetEntryOptions(const std::string &, uint32_t options) {
    std::lock_guard<std::mutex> g(lock_);
    // The whole file is made again from the remembered entry, so WriteEntry must have run on this
    // object before.
    entry_.options = options;
    return WriteText(optionsPath(), PppOptionsText(entry_, chatPath(), paths_));
}

pid_t PppDialer::PidOfLink() const {
    std::ifstream in(paths_.runFolder + "/ppp-" + kPppLinkName + ".pid");
    long pid = 0;
    // Pid 1 and below must never reach kill. A pid file can outlive its daemon and its number pass
    // to another program, which the name check below rules out.
    if (!(in >> pid) || pid <= 1 || pid > 4194304) return -1;
    // Only a PPP daemon is ever signalled.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    if (!std::getline(comm, name) || name != "pppd") return -1;
    return static_cast<pid_t>(pid);
}

bool PppDialer::FindConnection(const std::string &) {
    std::lock_guard<std::mutex> g(lock_);
    // Collects a child that has ended first, so a dead dial is not taken for a connection. A
    // running child counts once its log has shown the connected state; without a child, a pppd
    // started elsewhere under the link name counts.
    Reap(false);
    if (child_ > 0) return state_ == kDialStateConnected;
    return PidOfLink() > 0;
}

// True means that pppd was started, not that the line is up; PollStatus tells how the dial goes
// on.
bool PppDialer::Dial(const DialParams &params) {
    std::lock_guard<std::mutex> g(lock_);
    state_ = kDialStateDisconnected;
    if (child_ > 0) return false;
    if (!IsDialableNumber(params.phoneNumber)) {
        // Code 0 stands for no error. The first error is kept until ClearError, so a later failure
        // does not hide the cause.
        if (error_.code == 0) error_ = {kPppErrorBadNumber, 0};
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(paths_.folder, ec);
    if (!WriteText(chatPath(), ChatScriptText(params.phoneNumber)) ||
        !WriteText(accountPath(), PppAccountText(params.userName, params.password))) {
        if (error_.code == 0) error_ = {kPppErrorNotStarted, 0};
        return false;
    }
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of pppd, which gets just the copies made
    // on 1 and 2 below.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        if (error_.code == 0) error_ = {kPppErrorNotStarted, 0};
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    const std::string options = optionsPath(), account = accountPath();
    // The password goes by file because arguments show in the process list. nodetach keeps pppd
    // our direct child, so waitpid gets its real exit status, and logfd 1 sends its log into the
    // pipe.
    std::vector<std::string> args = {paths_.pppd, "file", options, "file", account, "nodetach", "logfd", "1"};
    std::vector<char *> argv;
    // These pointers lead into the strings of args, which must not change until the spawn is done.
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int r = ::posix_spawn(&pid, paths_.pppd.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns the error number itself and does not report through errno.
    if (r != 0) {
        ::close(fds[0]);
        if (error_.code == 0) error_ = {kPppErrorNotStarted, 0};
        return false;
    }
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // From here Reap owns the pid and the read end and gives both up together. Clearing the line
    // drops an unfinished one from an earlier dial.
    child_ = pid;
    logFd_ = fds[0];
    logLine_.clear();
    state_ = kDialStateConnectingDevice;
    return true;
}

void PppDialer::ReadLog() {
    if (logFd_ < 0) return;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(logFd_, buf, sizeof buf);
        // Stops at an empty pipe, its end or an error alike. The pipe does not block, so a poll
        // never waits here, and a half-received line stays for the next call.
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] != '\n') {
                // Caps a line without end: characters past 1024 are dropped, and the next line
                // feed still closes the line.
                if (logLine_.size() < 1024) logLine_ += buf[i];
                continue;
            }
            const int state = PppStateOfLogLine(logLine_);
            // Once connected, later log lines cannot move the state back; the end of the child
            // does that.
            if (state >= 0 && state_ != kDialStateConnected) state_ = state;
            logLine_.clear();
        }
    }
}

// Without wait this is a glance that leaves a running child alone; with wait the child is ended
// and has been collected on return.
void PppDialer::Reap(bool wait) {
    if (child_ <= 0) return;
    int status = 0;
    pid_t r = ::waitpid(child_, &status, WNOHANG);
    if (r == 0 && wait) {
        ::kill(child_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangUpWaitMs);
        while ((r = ::waitpid(child_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The last wait may block, because SIGKILL cannot be caught or ignored.
        if (r == 0) {
            ::kill(child_, SIGKILL);
            r = ::waitpid(child_, &status, 0);
        }
    }
    if (r == 0) return;
    ReadLog();
    // A child ended by a signal has no exit status and is given 5, the code for a daemon told to
    // end.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 5;
    // An end the caller asked for is no error. A modem hang-up during a poll, exit status 16,
    // leaves error 16 and the disconnected state.
    if (code != 0 && error_.code == 0 && !wait) error_ = {code, 0};
    state_ = kDialStateDisconnected;
    child_ = -1;
    if (logFd_ >= 0) ::close(logFd_);
    logFd_ = -1;
}

int PppDialer::PollStatus() {
    std::lock_guard<std::mutex> g(lock_);
    ReadLog();
    Reap(false);
    return state_;
}

DialError PppDialer::FirstError() {
    std::lock_guard<std::mutex> g(lock_);
    return error_;
}

void PppDialer::ClearError() {
    std::lock_guard<std::mutex> g(lock_);
    // Needed before a new dial whose own error should be seen, as an older one would stay in its
    // place.
    error_ = {};
}

bool PppDialer::HangUp(const std::string &) {
    std::lock_guard<std::mutex> g(lock_);
    std::error_code ec;
    std::filesystem::remove(accountPath(), ec);  // the secret stays no longer than the dial
    if (child_ > 0) {
        // Returns after the child is gone, unlike the case below, where a foreign pppd is sent the
        // signal and not waited for.
        Reap(true);
        return true;
    }
    const pid_t pid = PidOfLink();
    if (pid <= 0 || !Alive(pid)) return false;
    return ::kill(pid, SIGTERM) == 0;
}

}  // namespace nw
