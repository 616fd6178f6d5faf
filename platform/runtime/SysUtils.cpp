/*
 * Implements the string, file-name, processor and memory helpers declared beside it, on top of the
 * C, POSIX and glibc libraries. The string routines work byte by byte on 8-bit text, so trimming
 * and case mapping only test ASCII ranges and pass every other byte through unchanged. InParallel
 * runs every index exactly once, spreading the indices over as many threads as the system grants
 * and running the rest on the calling thread.
 */
#include "SysUtils.h"

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <system_error>
#include <thread>
#include <vector>

AnsiString Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // A first pass with no buffer only measures the length; it uses a copy because each vsnprintf
  // consumes the argument list it is given. For example, "%d-%s" with 42 and "ab" measures 5.
  const int size = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  AnsiString result;
  if (size > 0) {
    result.resize(static_cast<std::size_t>(size));
    // The +1 lets vsnprintf put its terminating NUL in the byte std::string keeps after its
    // contents; a size of 0, or a negative size on a format error, leaves the result empty.
    std::vsnprintf(result.data(), result.size() + 1, format, args);
  }
  va_end(args);
  return result;
}

AnsiString Trim(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t begin = 0;
  std::size_t end = s.size();
  while (begin < end && blank(s[begin])) ++begin;
  while (end > begin && blank(s[end - 1])) --end;
  return AnsiString(s.substr(begin, end - begin));
}

AnsiString UpperCase(std::string_view s) {
  AnsiString result(s);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

AnsiString LowerCase(std::string_view s) {
  AnsiString result(s);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

AnsiString ExtractFileName(std::string_view path) {
  // For example, "C:\dir/a.txt" gives "a.txt", and a path that ends in a delimiter gives "".
  const std::size_t pos = path.find_last_of("\\:/");
  return AnsiString(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

AnsiString ExtractFileExt(std::string_view path) {
  // Delimiters are searched for too, so a dot in a folder name does not count: "dir.d/file" stops
  // at '/' and gives "", while "a.tar.gz" gives ".gz".
  const std::size_t pos = path.find_last_of(".\\:/");
  if (pos == std::string_view::npos || path[pos] != '.') return {};
  return AnsiString(path.substr(pos));
}

AnsiString IntToStr(std::int64_t value) {
  return std::to_string(value);
}

AnsiString StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return AnsiString(s);
  AnsiString result;
  result.reserve(s.size());
  std::size_t start = 0;
  // The search resumes after the replaced occurrence, so replaced text is never scanned again:
  // "aaa" with "aa" replaced by "b" gives "ba".
  for (std::size_t pos; (pos = s.find(from, start)) != std::string_view::npos; start = pos + from.size()) {
    result.append(s.substr(start, pos - start));
    result.append(to);
  }
  result.append(s.substr(start));
  return result;
}

unsigned UsableProcessors() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // When the affinity cannot be read, one processor is assumed.
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return static_cast<unsigned>(std::max(CPU_COUNT(&cpus), 1));
}

void InParallel(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::vector<std::thread> helpers;
  std::size_t started = 1;
  for (; started < count; ++started) {
    try {
      helpers.emplace_back(job, started);
    } catch (const std::system_error&) {
      // A thread that cannot be created stops the spawning; the indices from started up run below,
      // one after another on this thread, after the helpers are joined.
      break;
    }
  }
  // Index 0 runs on the calling thread while the helpers run; a count of 0 runs nothing.
  if (count > 0) job(0);
  for (std::thread& helper : helpers) helper.join();
  for (std::size_t i = started; i < count; ++i) job(i);
}

void ReturnFreedMemory() {
  ::malloc_trim(0);
}
