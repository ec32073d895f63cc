/*
 * Checks how skin text becomes values: lines split at commas, numbers, colours and flags parsed,
 * and INI sections looked up by name. Most IniReader tests pass their text through SetText and
 * then query it with ReadString, ListKeys or ReadSectionLines, so no file is needed. Malformed,
 * missing or oversized input is expected to give a default, a zero or a shortened result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "skinning/ini_reader.h"
#include "skinning/skin_file.h"
#include "skinning/skin_tokens.h"
#include "support/scratch_dir.h"

namespace nw {
namespace {

TEST(SkinLine, TokensKeepBlanksBeforeACommaAndRepeatTheLastOne) {
    SkinLine line("A ,  B,C D");
    // Blanks after a comma are skipped but those before one belong to the token, so a name written
    // "A ," does not equal "A".
    EXPECT_EQ(line.NextToken(), "A ");
    EXPECT_EQ(line.NextToken(), "B");
    EXPECT_EQ(line.NextToken(), "C D");
    // Past the end the last token comes back again, so a caller cannot find the end of a line by
    // waiting for an empty token.
    EXPECT_EQ(line.NextToken(), "C D");
    EXPECT_EQ(line.NextToken(), "C D");
}

TEST(SkinLine, LongLinesAreCut) {
    // Without a comma the whole line is one token, so its size shows where the line was cut.
    std::string text(300, 'x');
    SkinLine line(text);
    EXPECT_EQ(line.NextToken().size(), kMaxSkinLineLength);
}

TEST(SkinTokens, NumbersColoursAndFlags) {
    struct NumberCase {
        const char *text;
        int value;
    };
    // Parsing skips leading blanks, takes a sign and stops at the first character that is no
    // digit; text without digits gives 0. Values too large for an int stop at its limits instead
    // of wrapping.
    for (auto c : {NumberCase{"12", 12}, NumberCase{"  -7x", -7}, NumberCase{"+3", 3}, NumberCase{"abc", 0},
                   NumberCase{"", 0}, NumberCase{"99999999999", 2147483647},
                   NumberCase{"-99999999999", -2147483647 - 1}}) {
        EXPECT_EQ(ParseSkinNumber(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ParseSkinColour("255:128:1"), MakeColourRef(255, 128, 1));
    // Each part keeps its low byte only: 256 becomes 0, 257 becomes 1 and -1 becomes 255. Colours
    // wrap where plain numbers are clamped.
    EXPECT_EQ(ParseSkinColour("256:257:-1"), MakeColourRef(0, 1, 255));
    EXPECT_EQ(ParseSkinColour("10:20"), MakeColourRef(10, 20, 0));
    EXPECT_EQ(ParseSkinColour("x"), 0u);
    // Case counts: "True" is set but "true" is not. The second argument asks for another letter.
    EXPECT_TRUE(SkinFlag("True"));
    EXPECT_FALSE(SkinFlag("true"));
    EXPECT_FALSE(SkinFlag(""));
    EXPECT_TRUE(SkinFlag("H", 'H'));
}

TEST(SkinTokens, FileDirectoryIsAbsoluteWithOneTrailingSlash) {
    nwtest::ScratchDir scratch;
    std::string expected = std::filesystem::current_path().string() + "/skin/about/";
    // Neither folder is created first, so the path is worked out from the text alone, with
    // backslashes turned into slashes.
    EXPECT_EQ(GetFileDirectory("skin/about/skin.ini"), expected);
    EXPECT_EQ(GetFileDirectory("skin\\about\\skin.ini"), expected);
}

TEST(IniReader, MatchesNamesWithoutCaseAndKeepsCommasInValues) {
    IniReader ini;
    // The text opens with a UTF-8 byte order mark. Were it kept, the first line would not begin
    // with a bracket and the [screen] section would be lost.
    ini.SetText(
        "\xEF\xBB\xBF[screen]\r\nMAIN = a.bmp \r\n; note\r\n[BUTTONINFO]\n1=B, MAIN ,1,2\n"
        "1=second\nq=\"quoted, text\"\n[Empty]\n");
    EXPECT_EQ(ini.ReadString("Screen", "Main", "-"), "a.bmp");
    // Key 1 is given twice and the first wins. Blanks inside the value survive for the comma
    // splitting that follows.
    EXPECT_EQ(ini.ReadString("buttoninfo", "1", "-"), "B, MAIN ,1,2");
    EXPECT_EQ(ini.ReadString("BUTTONINFO", "Q", "-"), "quoted, text");
    EXPECT_EQ(ini.ReadString("BUTTONINFO", "2", "dflt"), "dflt");
    // The old entry must disappear, as ListKeys replaces what the vector held.
    std::vector<std::string> keys{"stale"};
    EXPECT_TRUE(ini.ListKeys("ButtonInfo", keys));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "q"}));
    // A section without keys answers like a missing one, and the vector is emptied on failure too.
    EXPECT_FALSE(ini.ListKeys("Empty", keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(ini.ListKeys("Missing", keys));
}

// A file of 300,000 keys and 20,000 sections (every key given twice, the
// second time in capitals) reads with the first of each key, in file order.
TEST(IniReader, LargeFilesKeepTheFirstOfEveryKey) {
    // At this size, comparing each new key with all earlier ones would take over ten billion
    // steps, so a slow search shows up as a stalled test.
    constexpr int kKeys = 150000, kSections = 20000;
    std::string text = "[Big]\n";
    for (int i = 0; i < kKeys; ++i) text += "k" + std::to_string(i) + "=v" + std::to_string(i) + "\n";
    for (int i = 0; i < kKeys; ++i) text += "K" + std::to_string(i) + "=again\n";
    for (int i = 0; i < kSections; ++i)
        text += "[S" + std::to_string(i) + "]\nkey=" + std::to_string(i) + "\n";
    // This reopens S7 in another case: its existing key keeps the value 7, while the new key joins
    // the section.
    text += "[s7]\nkey=late\nmore=added\n";
    IniReader ini;
    ini.SetText(text);
    for (int i : {0, 1, 74999, kKeys - 1}) {
        EXPECT_EQ(ini.ReadString("BIG", "K" + std::to_string(i), "-"), "v" + std::to_string(i));
    }
    EXPECT_EQ(ini.ReadString("big", "k150000", "-"), "-");
    std::vector<std::string> keys;
    // Only the listing is limited: k149999 was readable by name above, yet it is absent here.
    ASSERT_TRUE(ini.ListKeys("Big", keys));
    // The platform's 16384-byte key list: "k0" to "k2914" with their zero
    // bytes and the closing one fill 16,381 bytes; "k2915" would not fit.
    ASSERT_EQ(keys.size(), 2915u);
    EXPECT_EQ(keys.front(), "k0");
    EXPECT_EQ(keys.back(), "k2914");
    EXPECT_EQ(ini.ReadString("S19999", "key", "-"), "19999");
    EXPECT_EQ(ini.ReadString("S7", "key", "-"), "7");
    EXPECT_EQ(ini.ReadString("S7", "more", "-"), "added");
}

TEST(IniReader, ValuesAreCutAt2047Characters) {
    IniReader ini;
    ini.SetText("[S]\nk=" + std::string(3000, 'v') + "\n");
    EXPECT_EQ(ini.ReadString("S", "k", "").size(), IniReader::kMaxValueLength);
}

// A gap in the numbering therefore costs the last line, and the empty number is left out of the
// result instead of giving a blank line.
TEST(IniReader, SectionLinesStopAtTheKeyCount) {
    IniReader ini;
    ini.SetText("[BUTTONINFO]\n1=one\n2=two\n4=four\n");
    // Three keys: 1 and 2 are read, 3 is empty, 4 is never read.
    EXPECT_EQ(ReadSectionLines(ini, "BUTTONINFO"), (std::vector<std::string>{"one", "two"}));
}

TEST(IniReader, MissingFileAndFolderReadAsEmpty) {
    nwtest::ScratchDir scratch;
    // On some platforms a folder can be opened like a file and fails only when read, so it needs a
    // case of its own.
    std::filesystem::create_directory("folder");
    for (const char *path : {"missing.ini", "folder"}) {
        IniReader ini(path);
        EXPECT_FALSE(ini.opened()) << path;
        EXPECT_EQ(ini.ReadString("A", "b", "d"), "d");
    }
}

}  // namespace
}  // namespace nw
