/*
 * Tests for the file layer: Windows-style masks matched with case ignored, the program folder and
 * its override, case-insensitive lookup behind existence, copy, rename, delete and the path chosen
 * for writing, the TOutcome and TResult error carriers, replacement of a file with a backup,
 * symlinks and temporary files, per-folder locks held across processes, and whole-file reads that
 * map large files. Each test works in a TempProgramFolder, whose File() builds a path string
 * inside it; that folder already holds an entry named config, which the entry counts include.
 * Tests that change process-wide settings (SetProgramFolder, SetNamedTemporaryFiles, umask)
 * restore them before they end, so later tests see the defaults.
 */
#include "Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <string>
#include <vector>

#include "CodePage.h"
#include "TestSupport.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempProgramFolder;
using testing_support::WriteBytes;

TEST(FilesMask, MatchesAsWindowsDoesWithCaseIgnored) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  // The mask must match the whole name, so "a.jpg.bak" fails "*.jpg". "?" takes exactly one
  // character, so "b.jpg" fails "?b.jpg", while "*" also matches an empty name. The last case
  // folds case on code-page letters beyond ASCII.
  const Case cases[] = {
      {"a.jpg", "*.jpg", true},
      {"A.JPG", "*.jpg", true},
      {"photo.Jpg", "*.JPG", true},
      {"a.jpeg", "*.jpg", false},
      {"a.jpg.bak", "*.jpg", false},
      {"jpg", "*.jpg", false},
      {".jpg", "*.jpg", true},
      {"ab.jpg", "?b.jpg", true},
      {"b.jpg", "?b.jpg", false},
      {"x", "*", true},
      {"", "*", true},
      {"\xC9T\xC9.jpg", "\xE9t\xE9*", true},
  };
  // Streaming the name and the mask identifies which case failed.
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(FilesFolder, ProgramFolderEndsWithSeparatorAndFollowsTheSeam) {
  // An empty override falls back to the folder of the running executable.
  SetProgramFolder("");
  const AnsiString running = ProgramFolder();
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running.back(), '/');
  char exe[4096] = {};
  // readlink does not NUL-terminate; the zeroed buffer and the size minus one keep a terminator.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  // Folder plus this test binary's own name must give exactly the path /proc reports.
  EXPECT_EQ(running + "vab_linux_core_tests", std::string(exe));
  SetProgramFolder("/tmp/elsewhere");
  // The separator is appended when the override lacks one.
  EXPECT_EQ(ProgramFolder(), "/tmp/elsewhere/");
  // Clearing the override again must give back the same running folder, which is why it is
  // restored here.
  SetProgramFolder("");
  EXPECT_EQ(ProgramFolder(), running);
}

TEST(FilesFind, ListsMatchingFilesOnlySorted) {
  TempProgramFolder folder;
  std::filesystem::create_directory(folder.Path / "skins");
  for (const char* name : {"b1.JPG", "a2.jpg", "a1.jpg", "notes.txt", "c.jpeg"})
    WriteBytes(folder.Path / "skins" / name, "x");
  // A folder whose name matches the mask must still be left out, since only files are listed.
  std::filesystem::create_directory(folder.Path / "skins" / "dir.jpg");
  // Names come back sorted, as a1, a2, then b1.JPG; "c.jpeg" and "notes.txt" fail the mask.
  EXPECT_EQ(FindFiles(folder.File("skins/"), "*.jpg"), (std::vector<AnsiString>{"a1.jpg", "a2.jpg", "b1.JPG"}));
  EXPECT_EQ(FindFiles(folder.File("SKINS"), "*.JPG").size(), 3u);  // the folder is found with case ignored too
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(FindFiles(folder.File("missing"), "*").empty());
}

TEST(FilesNames, ExistenceAndCopyIgnoreCase) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "Photo.JPG", "jpeg");
  // On disk the name is "Photo.JPG", so every lookup here differs in case.
  EXPECT_TRUE(FileExists(folder.File("photo.jpg")));
  EXPECT_TRUE(FileExists(folder.File("PHOTO.JPG")));
  EXPECT_FALSE(FileExists(folder.File("photo.jpeg")));
  EXPECT_FALSE(FileExists(folder.Path.string()));  // a folder is no file
  EXPECT_TRUE(DirectoryExists(folder.Path.string()));
  // With true as the third argument, an existing target, even in another case, makes the copy
  // fail, as the next check shows.
  EXPECT_TRUE(CopyFile(folder.File("photo.jpg"), folder.File("copy.jpg"), true));
  EXPECT_EQ(ReadBytes(folder.Path / "copy.jpg"), "jpeg");
  EXPECT_FALSE(CopyFile(folder.File("photo.jpg"), folder.File("COPY.JPG"), true));  // exists already
  // Writing to an existing name in another case replaces that file rather than adding one.
  EXPECT_EQ(ResolvePathForWrite(folder.File("PHOTO.jpg")), folder.Path / "Photo.JPG");
  // A name with no existing match is kept as given.
  EXPECT_EQ(ResolvePathForWrite(folder.File("new.jpg")), folder.Path / "new.jpg");
}

TEST(FilesNames, RenameNeverReplacesAndDeleteReports) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "a.abk", "A");
  WriteBytes(folder.Path / "b.bkp", "B");
  // Renaming onto an existing file fails and leaves that file's content alone.
  EXPECT_FALSE(RenameFile(folder.File("a.abk"), folder.File("b.bkp")));
  EXPECT_EQ(ReadBytes(folder.Path / "b.bkp"), "B");
  EXPECT_TRUE(DeleteFile(folder.File("B.BKP")));
  // Deleting reports success once, then false when nothing is left.
  EXPECT_FALSE(DeleteFile(folder.File("b.bkp")));
  EXPECT_TRUE(RenameFile(folder.File("A.abk"), folder.File("b.bkp")));
  EXPECT_EQ(ReadBytes(folder.Path / "b.bkp"), "A");
  // The source is gone after the rename, so renaming it again fails.
  EXPECT_FALSE(RenameFile(folder.File("a.abk"), folder.File("c.bkp")));
}

// A failure stays a failure even when nothing could say why.
TEST(FilesOutcome, AFailureIsNeverTakenForSuccess) {
  // A default TOutcome is success with an empty error.
  EXPECT_TRUE(TOutcome().ok());
  EXPECT_EQ(TOutcome().Error(), "");
  // The empty message is the edge case: Failure("") must still fail and carry some non-empty error
  // text.
  for (const char* error : {"cannot write: No space left on device", ""}) {
    const TOutcome failed = TOutcome::Failure(error);
    EXPECT_FALSE(failed) << error;
    EXPECT_NE(failed.Error(), "") << error;
    // Converting a failed TOutcome to TResult keeps both the failure and its message.
    const TResult<AnsiString> result = failed;
    EXPECT_FALSE(result.ok()) << error;
    EXPECT_EQ(result.Error(), failed.Error());
  }
  // A plain value converts to a successful result.
  const TResult<AnsiString> named = AnsiString("book-rescued.abk");
  EXPECT_TRUE(named.ok());
  EXPECT_EQ(named.Value(), "book-rescued.abk");
}

TEST(FilesReplace, KeepsPermissionsBackupAndNoTemporaryFile) {
  TempProgramFolder folder;
  const auto book = folder.Path / "book.abk";
  WriteBytes(book, "old");
  // A mode other than the usual default shows that the replacement keeps the old file's
  // permissions.
  ASSERT_EQ(chmod(book.c_str(), 0640), 0);
  // Comparing the error text, not just ok(), prints the message if the replacement fails.
  EXPECT_EQ(ReplaceFileDurably(book.string(), folder.File("book.bkp"), "new").Error(), "");
  EXPECT_EQ(ReadBytes(book), "new");
  EXPECT_EQ(ReadBytes(folder.Path / "book.bkp"), "old");
  struct stat info {};
  ASSERT_EQ(stat(book.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // Three entries mean no temporary file is left over.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path), {}), 3);  // config, book, backup
  // No backup asked for: the previous file is simply replaced.
  EXPECT_EQ(ReplaceFileDurably(book.string(), "", "newer").Error(), "");
  // With no backup name, the earlier backup is untouched.
  EXPECT_EQ(ReadBytes(folder.Path / "book.bkp"), "old");
}

TEST(FilesReplace, FailureIsReportedAndCreatesNothing) {
  TempProgramFolder folder;
  const auto target = folder.Path / "missing" / "book.abk";
  EXPECT_FALSE(ReplaceFileDurably(target.string(), "", "new").ok());
  // The missing parent is not created on the way.
  EXPECT_FALSE(std::filesystem::exists(folder.Path / "missing"));
}

}  // namespace

namespace {

TEST(FilesReplace, ALinkedFileIsReplacedWhereItPointsAndTheLinkStays) {
  TempProgramFolder folder;
  std::filesystem::create_directory(folder.Path / "synced");
  WriteBytes(folder.Path / "synced" / "real.abk", "old");
  // A relative link, so the write must follow it to the file inside "synced".
  std::filesystem::create_symlink("synced/real.abk", folder.Path / "book.abk");
  EXPECT_EQ(ReplaceFileDurably(folder.File("book.abk"), folder.File("book.bkp"), "new").Error(), "");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path / "book.abk"));
  EXPECT_EQ(ReadBytes(folder.Path / "synced" / "real.abk"), "new");
  // The backup takes the target's old content but sits beside the link.
  EXPECT_EQ(ReadBytes(folder.Path / "book.bkp"), "old");
}

TEST(FilesReplace, ABackupNamedAsTheFileItselfKeepsNoCopyAndLeavesNothingBehind) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "book.bkp", "old");
  EXPECT_EQ(ReplaceFileDurably(folder.File("book.bkp"), folder.File("book.bkp"), "new").Error(), "");
  EXPECT_EQ(ReadBytes(folder.Path / "book.bkp"), "new");
  // Two entries: the same name for file and backup leaves neither a copy nor a temporary file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path), {}), 2);  // config and the book
}

TEST(FilesNames, EmptyPathsAndFileNamesWithATrailingSeparatorDoNotExist) {
  TempProgramFolder folder;
  WriteBytes(folder.Path / "file", "x");
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(ResolveExistingPath("").has_value());
  // A file name with a trailing separator does not resolve, while a folder name with one does.
  EXPECT_FALSE(ResolveExistingPath(folder.File("file") + "/").has_value());
  EXPECT_TRUE(ResolveExistingPath(folder.Path.string() + "/").has_value());
}

TEST(FilesNames, AFolderNameTheCodePageCannotHoldStillWorks) {
  TempProgramFolder folder;
  const auto foreign = folder.Path / "\xD0\x9F\xD0\xB0\xD0\xBF\xD0\xBA\xD0\xB0";  // Cyrillic, in UTF-8
  std::filesystem::create_directory(foreign);
  // The Ansi form of the name must still lead back to that folder.
  const AnsiString name = NativeToAnsi(foreign);
  // Precondition: the name truly cannot be held by the code page, or the test would prove nothing.
  ASSERT_FALSE(QStringToAnsi(QFile::decodeName(foreign.c_str())).has_value());
  EXPECT_TRUE(DirectoryExists(name));
  EXPECT_EQ(ReplaceFileDurably(name + "/book.abk", name + "/book.bkp", "cards").Error(), "");
  EXPECT_EQ(ReadBytes(foreign / "book.abk"), "cards");
  EXPECT_TRUE(FileExists(name + "/book.abk"));
}

// One holder per folder; the system releases the lock when its holder ends, even by SIGKILL.
TEST(FilesLock, OneHolderPerFolderUntilItEndsHoweverItEnds) {
  TempProgramFolder folder;
  const AnsiString path = folder.Path.string();
  {
    const TFolderLock first(path);
    EXPECT_EQ(first.State(), TFolderLock::TState::Locked);
    // Even a second lock in the same process is refused while the first is alive; the scope's end
    // releases it.
    EXPECT_EQ(TFolderLock(path).State(), TFolderLock::TState::HeldElsewhere);
    EXPECT_EQ(TFolderLock(folder.File("config")).State(), TFolderLock::TState::Locked);  // another folder
  }
  // The pipe lets the parent wait until the child has taken the lock before checking.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const TFolderLock held(path);
    const char byte = held.State() == TFolderLock::TState::Locked ? 1 : 0;
    [[maybe_unused]] const ssize_t written = write(ready[1], &byte, 1);
    // The child keeps holding the lock until it is killed.
    pause();
    // _exit skips the test framework's exit handlers in the forked copy.
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 1);
  EXPECT_EQ(TFolderLock(path).State(), TFolderLock::TState::HeldElsewhere);
  kill(child, SIGKILL);
  // Reaping the child makes sure the system has released its lock before the next check.
  waitpid(child, nullptr, 0);
  EXPECT_EQ(TFolderLock(path).State(), TFolderLock::TState::Locked);
  // A folder that does not exist cannot be locked at all.
  EXPECT_EQ(TFolderLock(folder.File("missing")).State(), TFolderLock::TState::Unavailable);
  close(ready[0]);
  close(ready[1]);
}

// While the contents are written the temporary file has no name, so a crash then leaves nothing;
// where it must have one (SetNamedTemporaryFiles), it is named as IsTemporaryFileOf says.
TEST(FilesReplace, TheTemporaryFileHasNoNameWhileItIsWritten) {
  TempProgramFolder folder;
  const auto book = folder.Path / "book.abk";
  WriteBytes(book, "old");
  for (const bool named : {false, true}) {
    SetNamedTemporaryFiles(named);
    std::vector<std::string> during;
    // The callback overload writes through TFileSink, and listing the folder inside it shows what
    // exists mid-write.
    const TOutcome replaced = ReplaceFileDurably(book.string(), folder.File("book.bkp"), [&](TFileSink& file) {
      file.Append("new");
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path))
        if (entry.path().filename() != "config") during.push_back(entry.path().filename().string());
    });
    // Reset before the assertions, so a failing ASSERT does not leave named mode on for later
    // tests.
    SetNamedTemporaryFiles(false);
    EXPECT_EQ(replaced.Error(), "");
    if (named) {
      // In the second round the backup from the first round exists too.
      ASSERT_EQ(during.size(), 3u);  // the book, the backup of the first round, the temporary file
      EXPECT_EQ(std::count_if(during.begin(), during.end(),
                              [](const std::string& name) { return IsTemporaryFileOf(name, "book.abk"); }),
                1);
    } else {
      // In the first round no backup exists yet and the unnamed temporary file does not show.
      EXPECT_EQ(during, std::vector<std::string>{"book.abk"});
    }
    EXPECT_EQ(ReadBytes(book), "new");
  }
}

// A name the program makes up itself: the link is replaced by a new file of the folder's own, with
// fresh permissions, whatever the link leads to; nothing is written where it pointed.
TEST(FilesReplace, ReplacingTheLinkLeavesWhatItLedToAsItWas) {
  TempProgramFolder folder;
  const auto outside = folder.Path / "outside";
  std::filesystem::create_directory(outside);
  WriteBytes(outside / "victim.txt", "precious");
  ASSERT_EQ(chmod((outside / "victim.txt").c_str(), 0600), 0);
  const std::pair<const char*, std::filesystem::path> links[] = {
      {"page.html", outside / "victim.txt"},
      {"dangling.html", outside / "none.txt"},
      {"folder.html", outside},
  };
  // A fixed umask of 022 makes fresh files 0644; it is restored afterwards.
  const mode_t umaskBefore = umask(022);
  for (const bool named : {false, true}) {
    SetNamedTemporaryFiles(named);
    for (const auto& [name, target] : links) {
      const auto link = folder.Path / name;
      // Removes the file or link left by the previous round before linking again.
      std::filesystem::remove(link);
      std::filesystem::create_symlink(target, link);
      const TOutcome replaced = ReplaceFileDurably(
          link.string(), "", [](TFileSink& file) { file.Append("page"); }, TFileSync::NoSync,
          TFileLink::ReplaceTheLink);
      EXPECT_EQ(replaced.Error(), "") << name;
      EXPECT_FALSE(std::filesystem::is_symlink(link)) << name;
      EXPECT_EQ(ReadBytes(link), "page") << name;
      struct stat info {};
      EXPECT_EQ(stat(link.c_str(), &info), 0);
      // 0644 comes from the umask, not from the 0600 of the file the link led to.
      EXPECT_EQ(info.st_mode & 07777, 0644u) << name;
    }
    SetNamedTemporaryFiles(false);
  }
  umask(umaskBefore);
  EXPECT_EQ(ReadBytes(outside / "victim.txt"), "precious");
  // The dangling link's target was not created in the outside folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(outside), {}), 1);
}

// A large file read whole is mapped. Its pages, given back, leave the program's memory and read the
// same from the file again; a writer that comes after (which breaks the lease) or before (whose
// break has copied the pages into the program's own memory) changes nothing in the bytes read.
TEST(FilesMapped, PagesGivenBackReadTheSameWhenAWriterComesBeforeOrAfter) {
  std::string bytes;
  // At least 4 MiB of lines, large enough to be mapped rather than copied.
  for (int i = 0; bytes.size() < (std::size_t{4} << 20); ++i) bytes += "line " + std::to_string(i) + "\r\n";
  // Opens the file for writing (the lease breaks first), overwrites it and cuts it short.
  const auto rewrite = [&](const std::string& file) {
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::pwrite(fd, std::string(bytes.size(), 'X').data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    // Cutting the file to 5 bytes means a mapping that still read the file would show X's or fail
    // past the end.
    EXPECT_EQ(::ftruncate(fd, 5), 0);
    ::close(fd);
  };
  enum TWriter { kNone, kBefore, kAfter };
  for (const TWriter writer : {kNone, kAfter, kBefore}) {
    SCOPED_TRACE(writer);
    TempProgramFolder folder;
    const std::string file = folder.File("large.bin");
    WriteBytes(file, bytes);
    std::size_t size = 0;
    const TFileBytes read = MapWholeFile(file, size);
    ASSERT_EQ(size, bytes.size());
    // Reading whole has made the mapped pages resident.
    ASSERT_GT(testing_support::ResidentBytesOfMapping(read.get()), 0);
    if (writer == kBefore) rewrite(file);
    GiveBackFilePages(read);
    if (writer == kBefore) {
      // The writer that came first forced a copy into the program's memory, so those pages stay
      // resident.
      EXPECT_GT(testing_support::ResidentBytesOfMapping(read.get()), 0);
    } else {
      EXPECT_EQ(testing_support::ResidentBytesOfMapping(read.get()), 0);
    }
    if (writer == kAfter) rewrite(file);
    // Whatever the writer did, the bytes read are still the original ones.
    EXPECT_TRUE(std::string_view(read.get(), size) == bytes);
  }
  // A small file is read into a block of the program's own, which stays.
  TempProgramFolder folder;
  WriteBytes(folder.Path / "small.bin", "small");
  std::size_t size = 0;
  const TFileBytes small = MapWholeFile(folder.File("small.bin"), size);
  GiveBackFilePages(small);
  // The small file's block stays readable after its pages are given back.
  EXPECT_EQ(std::string_view(small.get(), size), "small");
}

}  // namespace
