#pragma once
// The tools that work on the whole book: the alphabetical sort, and backup to and restore from a
// file the user chooses.

#include <string_view>

#include "StringList.h"
#include "SysUtils.h"

// Sorts the card lines field by field (surname, then first name, then the remaining fields in line
// order), each field in the locale's order with case ignored. Lines that compare equal keep their
// order.
void SortCards(TStringList& cards);

// Raises Exception with the text for the user when file is the book file or its automatic backup,
// which the next exit overwrites: the same name in any case, through ".." or a link, or a hard link
// to either. use names what file was to be made ("backup", "export"); the text asks for another name,
// or says that it is not written where the program names the file itself (userNamed false).
void RefuseBookFiles(const AnsiString& file, const AnsiString& bookFile, const AnsiString& backupFile,
                     std::string_view use, bool userNamed = true);

// Writes the header and the cards to file, each line ended by CR LF, through a temporary file that
// replaces file only when complete, so a failure keeps the earlier file. Refuses the book file and
// its automatic backup (RefuseBookFiles). Raises Exception with the text for the user.
void WriteBackupFile(const TStringList& cards, const AnsiString& file, const AnsiString& bookFile,
                     const AnsiString& backupFile);

// A backup file as read for a restore: its lines after the first, whether the first was the book
// header, and whether the file is cut short: a NUL ends its text early (as in the book, nothing
// after it is read), its last line has no line end, or its last card has fewer fields than a card
// line holds. Raises EFOpenError or EReadError when the file cannot be read.
struct TBackupContents {
  TStringList Cards;
  bool IsBook = false;
  bool CutShort = false;
};
[[nodiscard]] TBackupContents ReadBackupFile(const AnsiString& file);

// The question to ask before contents read from file replace the book, or empty for a whole backup.
[[nodiscard]] AnsiString RestoreQuestion(const TBackupContents& contents, const AnsiString& file);
