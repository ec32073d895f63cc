/*
 * Checks the dialer in two ways: the pure functions that build the options, chat and account texts
 * and sort log lines, and whole dials in which a shell script takes the daemon's place. What the
 * script prints and how it exits moves the state that PollStatus returns, and PollUntilFinal waits
 * on that state. The paths, with the fake program among them, must be filled in before the
 * PppDialer is built from them.
 */
#include "connection/ppp_dialer.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/scratch_dir.h"

namespace nw {
namespace {

using Clock = std::chrono::steady_clock;

TEST(PppDialer, TheEntryBecomesThisOptionsFile) {
    DialEntry e;
    e.deviceName = "/dev/ttyACM0";
    e.options = kDialEntryOptions;
    PppPaths paths;
    // The apostrophe in the path goes through two layers of quoting. For the shell the single
    // quotes close, an escaped apostrophe follows and they open again; the backslash is then
    // doubled because the whole command stands in double quotes in the options file.
    EXPECT_EQ(PppOptionsText(e, "/home/op/it's here/Morvane_Network.chat", paths),
              "# The dial-up entry \"MorvaneNetwork\" of Nightwarden: the line to a DVR.\n"
              "\"/dev/ttyACM0\"\n"
              "115200\n"
              "modem\n"
              "crtscts\n"
              "lock\n"
              "connect \"'/usr/sbin/chat' -v -f '/home/op/it'\\\\''s here/Morvane_Network.chat'\"\n"
              "noauth\n"
              "noipdefault\n"
              "defaultroute\n"
              "linkname Morvane_Network\n");
    e.options = 0;
    const std::string plain = PppOptionsText(e, "/c", paths);
    EXPECT_NE(plain.find("\nnovj\nnodefaultroute\nnoccp\n"), std::string::npos) << plain;
}

TEST(PppDialer, TheChatScriptDialsTheNumberAndTheAccountIsQuoted) {
    // Blanks are dropped while the dash stays, so "1-800 555 5555" is dialled as 1-8005555555.
    EXPECT_EQ(ChatScriptText("1-800 555 5555"),
              "ABORT BUSY\n"
              "ABORT \"NO CARRIER\"\n"
              "ABORT \"NO DIALTONE\"\n"
              "ABORT \"NO ANSWER\"\n"
              "ABORT ERROR\n"
              "TIMEOUT 60\n"
              "\"\" ATZ\n"
              "OK ATDT1-8005555555\n"
              "CONNECT \"\"\n");
    // A quote and a backslash each get a backslash in front and the line feed is dropped, so a
    // password cannot begin a second line in the account file.
    EXPECT_EQ(PppAccountText("pppclient", "a\"b\\c\nd"), "user \"pppclient\"\npassword \"a\\\"b\\\\cd\"\n");
}

TEST(PppDialer, OnlyDialableNumbersAreDialled) {
    // The refused numbers are empty or blank, hold characters that would end the modem command or
    // mean something to a shell, or are too long at 65 digits.
    const struct {
        std::string phone;
        bool ok;
    } cases[] = {
        {"1-800-555-5555", true},
        {"+44 (20) 7946 0000", true},
        {"9,,555*12#", true},
        {"T555W123", true},
        {"", false},
        {"   ", false},
        {"555\nATH", false},
        {"555\"x", false},
        {"555;rm", false},
        {"$(id)", false},
        {std::string(65, '5'), false},
    };
    for (const auto &c : cases) EXPECT_EQ(IsDialableNumber(c.phone), c.ok) << c.phone;
}

TEST(PppDialer, LogLinesMoveTheDialOn) {
    EXPECT_EQ(PppStateOfLogLine("Serial connection established."), 3);
    EXPECT_EQ(PppStateOfLogLine("Connect: ppp0 <--> /dev/ttyACM0"), 4);
    EXPECT_EQ(PppStateOfLogLine("PAP authentication succeeded"), 14);
    EXPECT_EQ(PppStateOfLogLine("local  IP address 10.0.0.2"), kDialStateConnected);
    EXPECT_EQ(PppStateOfLogLine("Script chat finished"), -1);
    EXPECT_EQ(PppErrorText(8), "The connect script failed.");
    EXPECT_EQ(PppErrorText(77), "PPP error 77");
}

// A stand-in for pppd: a shell script that notes its arguments and prints
// the log lines of a dial, then either stays (the line is up) or ends with a
// status.
std::string FakePppd(const std::string &dir, const std::string &lines, int exitStatus) {
    const std::string path = dir + "/fake-pppd";
    std::string script = "#!/bin/sh\necho \"$@\" > " + dir + "/args\n";
    // The text becomes printf's format inside single quotes: callers write \\n for printf to
    // expand, and must pass no apostrophe or percent sign.
    script += "printf '" + lines + "'\n";
    // exec lets sleep take over the shell's process, so a signal to the started process ends the
    // sleep itself and leaves no child behind.
    script += exitStatus < 0 ? "exec sleep 30\n" : "exit " + std::to_string(exitStatus) + "\n";
    nwtest::WriteFileBytes(path, script);
    ::chmod(path.c_str(), 0700);
    return path;
}

// Gives up after five seconds and returns the last state seen, so a stuck dial fails the caller's
// check instead of hanging the test.
int PollUntilFinal(PppDialer &d) {
    const auto until = Clock::now() + std::chrono::seconds(5);
    int state = d.PollStatus();
    while (state != kDialStateConnected && state != kDialStateDisconnected && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state = d.PollStatus();
    }
    return state;
}

TEST(PppDialer, RunsThePppDaemonOnTheEntryAndHangsItUp) {
    nwtest::ScratchDir dir;
    PppPaths paths;
    paths.folder = dir.file("dialup");
    paths.modem = "/dev/ttyFAKE";
    paths.runFolder = dir.file("run");
    paths.pppd = FakePppd(dir.path().string(),
                          "Serial connection established.\\nConnect: ppp0 <--> /dev/ttyFAKE\\n"
                          "local  IP address 10.0.0.2\\n",
                          -1);
    PppDialer d(paths);
    ASSERT_EQ(d.Devices()->size(), 1u);
    EXPECT_FALSE(d.EntryExists(kDialEntryName));
    DialEntry e;
    e.deviceName = "/dev/ttyFAKE";
    ASSERT_TRUE(d.WriteEntry(e));
    ASSERT_TRUE(d.SetEntryOptions(kDialEntryName, kDialEntryOptions));
    EXPECT_TRUE(d.EntryExists(kDialEntryName));

    DialParams p;
    p.phoneNumber = "555 0100";
    p.userName = "pppclient";
    p.password = "s3cret";
    ASSERT_TRUE(d.Dial(p));
    EXPECT_EQ(PollUntilFinal(d), kDialStateConnected);
    EXPECT_TRUE(d.FindConnection(kDialEntryName));
    EXPECT_EQ(nwtest::ReadFileBytes(dir.file("args")),
              "file " + d.optionsPath() + " file " + d.accountPath() + " nodetach logfd 1\n");
    EXPECT_EQ(nwtest::ReadFileBytes(d.accountPath()), "user \"pppclient\"\npassword \"s3cret\"\n");
    struct stat st {};
    ASSERT_EQ(::stat(d.accountPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(nwtest::ReadFileBytes(d.chatPath()).find("OK ATDT5550100\n"), std::string::npos);
    EXPECT_NE(nwtest::ReadFileBytes(d.optionsPath()).find("defaultroute\n"), std::string::npos);

    const auto start = Clock::now();
    EXPECT_TRUE(d.HangUp(kDialEntryName));
    // The script sleeps for 30 seconds, so returning in under 4 shows that HangUp ended the
    // process rather than waited for it.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
    EXPECT_FALSE(d.FindConnection(kDialEntryName));
    EXPECT_EQ(d.PollStatus(), kDialStateDisconnected);
    EXPECT_FALSE(std::filesystem::exists(d.accountPath()));  // the secret is not kept after the line
    EXPECT_EQ(d.FirstError().code, 0);
}

TEST(PppDialer, AFailedDialReportsThePppStatusAndABadNumberIsNotDialled) {
    nwtest::ScratchDir dir;
    PppPaths paths;
    paths.folder = dir.file("dialup");
    paths.pppd = FakePppd(dir.path().string(), "Connect script failed\\n", 8);
    PppDialer d(paths);
    DialParams p;
    p.phoneNumber = "5550100";
    ASSERT_TRUE(d.Dial(p));
    EXPECT_EQ(PollUntilFinal(d), kDialStateDisconnected);
    EXPECT_EQ(d.FirstError().code, 8);

    // Without this the 8 of the failed dial could still be the code read after the next one.
    d.ClearError();
    p.phoneNumber = "555\nATH";
    EXPECT_FALSE(d.Dial(p));
    EXPECT_EQ(d.FirstError().code, kPppErrorBadNumber);
    EXPECT_EQ(d.PollStatus(), kDialStateDisconnected);

    d.ClearError();
    paths.pppd = dir.file("no-such-pppd");
    PppDialer missing(paths);
    p.phoneNumber = "5550100";
    // A program that cannot be started already fails in Dial, unlike the script above, whose
    // status 8 comes out through polling.
    EXPECT_FALSE(missing.Dial(p));
    EXPECT_EQ(missing.FirstError().code, kPppErrorNotStarted);
}

}  // namespace
}  // namespace nw
