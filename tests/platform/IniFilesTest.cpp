/*
 * Tests the settings layer: TIniText parses and edits INI text in memory, TIniFile reads and
 * writes an INI file on disk, and TRegIniFile keeps sections as registry subkeys in a REGEDIT4
 * store file. Each test works in its own TempProgramFolder, and each TIniFile write is checked on
 * disk straight after the call, so the tests show that writes reach the file at once. The tests
 * cover lookup rules, integer parsing, in-place editing, refused names and values, and files that
 * cannot be read or replaced.
 */
#include "IniFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Files.h"
#include "TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

// The sample mixes a comment line, padding around names and values, balanced, doubled and
// unbalanced quotes, hex and invalid integers, a blank line, and a second section with a repeated
// key.
constexpr std::string_view kSample =
    "; settings\r\n"
    "[Main]\r\n"
    "  Name = Ada Lovelace  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Twice=\"\"x\"\"\r\n"
    "OneEnd=\"x\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$ff\r\n"
    "Bad=12a\r\n"
    "Minus=-7\r\n"
    "\r\n"
    "[Other]\r\n"
    "Name=second\r\n";

TEST(IniText, ReadsValuesWithCaseIgnoredTrimmedAndOnePairOfQuotesStripped) {
  const TIniText text(kSample);
  const struct {
    const char* section;
    const char* key;
    std::optional<AnsiString> value;
  } cases[] = {
      {"Main", "Name", "Ada Lovelace"},  {"MAIN", "name", "Ada Lovelace"},
      {"Main", "Quoted", "  spaced  "},  {"Main", "Single", "x"},
      {"Main", "Twice", "\"x\""},        {"Main", "OneEnd", "\"x"},
      {"other", "NAME", "second"},       {"Main", "Missing", std::nullopt},
      {"Nowhere", "Name", std::nullopt}, {"Main", "; settings", std::nullopt},
  };
  // Section and key match without regard to case, text is trimmed, and one matching outer pair of
  // quotes is removed: "\"\"x\"\"" loses only the outer pair, while the unbalanced "\"x" keeps its
  // quote; a comment line is never a key.
  for (const auto& c : cases) EXPECT_EQ(text.Value(c.section, c.key), c.value) << c.section << "/" << c.key;
}

TEST(IniFile, IntegersReadAsDecimalOrHexAndFallBackToTheDefault) {
  TempProgramFolder folder;
  std::filesystem::create_directories(folder.Path / "config/velmora-address-book");
  WriteBytes(folder.Path / "config/velmora-address-book/a.ini", kSample);
  // A bare file name is resolved inside the program folder's config subfolder, as FileName()
  // shows.
  const TIniFile ini("a.ini");
  EXPECT_EQ(ini.FileName(), folder.File("config/velmora-address-book/a.ini"));
  const struct {
    const char* key;
    int value;
  } cases[] = {{"Hex", 31}, {"Dollar", 255}, {"Minus", -7}, {"Bad", 99}, {"Name", 99}, {"Missing", 99}};
  // 0x1F gives 31 and $ff gives 255; "12a" and "Ada Lovelace" are not whole numbers, so they give
  // the default 99, as does a missing key.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("Main", c.key, 99), c.value) << c.key;
  // -7 reads as true, so a nonzero integer counts as true.
  EXPECT_TRUE(ini.ReadBool("Main", "Minus", false));
  EXPECT_FALSE(ini.ReadBool("Main", "Missing", false));
}

TEST(IniFile, WritesKeepTheRestOfTheFileAndAddKeysAndSectionsWhereTheyBelong) {
  TempProgramFolder folder;
  const std::string path = folder.File("settings.ini");
  WriteBytes(path,
             "; kept\n"
             "[Main]\n"
             "Width=10\n"
             "\n"
             "[Tail]\n"
             "x=1\n");
  TIniFile ini(path);
  // An existing key keeps its stored spelling, a new key goes after the last key of its section
  // and before the blank line, a new section is appended after a blank line, and the file's LF
  // endings are kept.
  ini.WriteInteger("MAIN", "width", 20);  // the stored spelling stays
  ini.WriteString("Main", "Height", "30");
  ini.WriteBool("New", "Visible", true);
  EXPECT_EQ(ReadBytes(path),
            "; kept\n"
            "[Main]\n"
            "Width=20\n"
            "Height=30\n"
            "\n"
            "[Tail]\n"
            "x=1\n"
            "\n"
            "[New]\n"
            "Visible=1\n");
  // Erasing matches the section case-insensitively and removes its header, its keys and the blank
  // line after them.
  ini.EraseSection("main");
  EXPECT_EQ(ReadBytes(path), "; kept\n[Tail]\nx=1\n\n[New]\nVisible=1\n");
  EXPECT_EQ(ini.ReadString("Main", "Width", "gone"), "gone");
}

TEST(IniFile, NamesAndValuesThatWouldChangeTheFileStructureAreRefused) {
  TempProgramFolder folder;
  const std::string path = folder.File("refuse.ini");
  TIniFile ini(path);
  ini.WriteString("S", "K", "v");
  const AnsiString before = ReadBytes(path);
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"S", "K", "v\n[Injected]"},
      {"S", "K", "v\rX=1"},
      {"S", "A=B", "v"},
      {"S", "[X]", "v"},
      {"S", ";c", "v"},
      {"S", "", "v"},
      {"S]", "K", "v"},
      {"S\nT", "K", "v"},
      {"S", "K\n", "v"},
  };
  for (const auto& c : cases)
    EXPECT_THROW(ini.WriteString(c.section, c.key, c.value), EIniFileException) << c.section << "/" << c.key;
  // Every refused write throws before touching the file, so its bytes stay as they were.
  EXPECT_EQ(ReadBytes(path), before);
  ini.WriteString("S", "K", "a=b ] [c]");  // harmless inside a value
  EXPECT_EQ(ini.ReadString("S", "K", ""), "a=b ] [c]");
}

TEST(IniFile, AWriteThatCannotBeMadeRaisesAndReadsGiveDefaults) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "plain", "not a folder");
  TIniFile ini(folder.File("plain/a.ini"));
  EXPECT_EQ(ini.ReadString("S", "K", "d"), "d");
  EXPECT_EQ(ini.ReadInteger("S", "K", 4), 4);
  EXPECT_THROW(ini.WriteString("S", "K", "v"), EIniFileException);
  // A path under a regular file cannot be created: reads give defaults, the write throws, and that
  // file is left as it was.
  EXPECT_EQ(ReadBytes(folder.Path / "plain"), "not a folder");

  // A file that cannot be read (no regular file, or larger than settings are) is not replaced by a
  // write, and a read neither waits for it nor reads it on and on.
  std::filesystem::create_directories(folder.Path / "dir.ini");
  ASSERT_EQ(mkfifo((folder.Path / "fifo.ini").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", folder.Path / "zero.ini");
  WriteBytes(folder.Path / "large.ini", "[S]\nK=v\n");
  std::filesystem::resize_file(folder.Path / "large.ini", kSettingsReadLimit + 1);
  // A directory, a FIFO, a link to /dev/zero and a file one byte over kSettingsReadLimit each give
  // defaults on read and throw on write, and none is replaced or truncated.
  for (const char* name : {"dir.ini", "fifo.ini", "zero.ini", "large.ini"}) {
    const auto file = folder.Path / name;
    const std::filesystem::file_status before = std::filesystem::symlink_status(file);
    TIniFile unreadable(file.string());
    EXPECT_EQ(unreadable.ReadString("S", "K", "d"), "d") << name;
    EXPECT_THROW(unreadable.WriteString("S", "K", "v"), EIniFileException) << name;
    EXPECT_EQ(std::filesystem::symlink_status(file).type(), before.type()) << name;
  }
  EXPECT_EQ(std::filesystem::file_size(folder.Path / "large.ini"), kSettingsReadLimit + 1);
}

TEST(RegIniFile, SectionsAreSubKeysAndIntegersAreDwords) {
  TempProgramFolder folder;
  {
    TRegIniFile reg("Software\\Editor");
    reg.WriteInteger("TMainForm", "Flags", 0);
    reg.WriteString("TMainForm", "NormPos", "\"quoted\"");
    reg.WriteBool("TMainForm", "Visible", true);
    reg.WriteString("Other", "Count", " 12 ");
  }
  // After reg goes out of scope, subkeys appear in sorted order, not in write order, and the
  // parent key gets an empty header; integers and booleans are stored as dword with eight hex
  // digits, strings are quoted with inner quotes escaped.
  EXPECT_EQ(ReadBytes(RegistryStoreFile()),
            "REGEDIT4\n\n"
            "[HKEY_CURRENT_USER\\Software\\Editor]\n\n"
            "[HKEY_CURRENT_USER\\Software\\Editor\\Other]\n"
            "\"Count\"=\" 12 \"\n\n"
            "[HKEY_CURRENT_USER\\Software\\Editor\\TMainForm]\n"
            "\"Flags\"=dword:00000000\n"
            "\"NormPos\"=\"\\\"quoted\\\"\"\n"
            "\"Visible\"=dword:00000001\n");
  TRegIniFile reg("software\\editor");
  // Key paths and names match without regard to case; a dword read as a string gives its decimal
  // text, and " 12 " read as an integer gives 12.
  EXPECT_EQ(reg.ReadString("tmainform", "normpos", ""), "\"quoted\"");
  EXPECT_EQ(reg.ReadString("TMainForm", "Flags", ""), "0");
  EXPECT_EQ(reg.ReadInteger("Other", "Count", -1), 12);
  EXPECT_EQ(reg.ReadInteger("Other", "Missing", -1), -1);
  EXPECT_EQ(reg.ReadInteger("NoSection", "Count", -1), -1);
  // Erasing one subkey leaves its sibling and its values in place.
  reg.EraseSection("TMAINFORM");
  EXPECT_EQ(reg.ReadInteger("TMainForm", "Flags", 5), 5);
  EXPECT_EQ(reg.ReadString("Other", "Count", ""), " 12 ");
}

TEST(RegIniFile, ReadAccessCreatesNoSectionAndOtherRootsHoldNothing) {
  TempProgramFolder folder;
  TRegIniFile reg("Software\\Editor");
  reg.Access = KEY_READ;
  // With KEY_READ a read of a missing section gives the default without creating the subkey.
  EXPECT_EQ(reg.ReadString("Sec", "K", "d"), "d");
  TRegistry registry;
  EXPECT_FALSE(registry.KeyExists("\\Software\\Editor\\Sec"));
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  // Only the current-user root holds data, so opening with create fails here, reads give defaults
  // and writes throw.
  EXPECT_FALSE(reg.OpenKey("Software\\Editor", true));
  EXPECT_EQ(reg.ReadInteger("Sec", "K", 3), 3);
  EXPECT_THROW(reg.WriteInteger("Sec", "K", 1), ERegistryException);
}

}  // namespace

TEST(IniText, ASectionWhoseHeaderIsTheLastLineTakesItsKeysAndGoesWhole) {
  TIniText text("[Main]\nName=x\n[Empty]");
  // The last-line header is matched case-insensitively, so the key goes under it and the text
  // gains newline endings.
  text.SetValue("empty", "Key", "v");
  EXPECT_EQ(text.Text(), "[Main]\nName=x\n[Empty]\nKey=v\n") << "no second header for the same section";
  EXPECT_EQ(text.Value("Empty", "Key"), AnsiString("v"));
  TIniText erased("[Main]\nName=x\n[Empty]");
  // Erasing the last section removes its header and leaves the text ending after the previous
  // key's line.
  erased.EraseSection("Empty");
  EXPECT_EQ(erased.Text(), "[Main]\nName=x\n");
}
