#pragma once
// Files mapped under a read lease, for ReadWholeFile: the pages of a large file are the file's own
// until some program opens it for writing or truncates it, and are copied into the program's own
// memory, at the same addresses, before that program may go on.

#include <sys/stat.h>

#include "Files.h"

// The file of fd mapped under a lease; nullptr where that cannot be had: a small file, a file open
// for writing elsewhere or changed while it was mapped, a file system or an owner that allows no
// lease. Holds fd open (for the lease) only when it succeeds.
[[nodiscard]] TFileBytes MapUnderLease(int fd, const struct stat& opened);
// Unmaps a mapping made by MapUnderLease and gives its lease up.
void ReleaseLeasedMapping(int slot);
// Gives back the resident pages of a mapping made by MapUnderLease while they are still the file's
// (the lease holds): they are read from the file again when next touched, with the same bytes. Pages
// copied into the program's own memory after a broken lease are kept.
void GiveBackLeasedPages(int slot);
