#pragma once
// Core types and routines of the class library the units are written against: 8-bit strings,
// exceptions carrying a text, and the few string and file-name helpers the units call.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

using AnsiString = std::string;  // 8-bit text in the ANSI code page
using HWND = void*;              // an opaque window handle; 0 is "no window"

// The class library's base exception. Message is 8-bit text in the ANSI code page.
class Exception : public std::exception {
 public:
  explicit Exception(AnsiString message) : Message(std::move(message)) {}
  [[nodiscard]] const char* what() const noexcept override { return Message.c_str(); }
  AnsiString Message;
};

class EConvertError : public Exception {
  using Exception::Exception;
};
class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EStringListError : public Exception {
  using Exception::Exception;
};
class EOutOfResources : public Exception {
  using Exception::Exception;
};
class ERegistryException : public Exception {
  using Exception::Exception;
};

// printf-style formatting into an AnsiString.
[[nodiscard]] AnsiString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Removes leading and trailing blanks and control characters (every byte up to and including ' ').
[[nodiscard]] AnsiString Trim(std::string_view s);
// ASCII-only case mapping, as the class library's UpperCase and LowerCase.
[[nodiscard]] AnsiString UpperCase(std::string_view s);
[[nodiscard]] AnsiString LowerCase(std::string_view s);
// The file-name part of a path: the text after the last path delimiter ("\", ":" or "/").
[[nodiscard]] AnsiString ExtractFileName(std::string_view path);
// The extension of the file-name part, with its dot ("" when there is none).
[[nodiscard]] AnsiString ExtractFileExt(std::string_view path);
[[nodiscard]] AnsiString IntToStr(std::int64_t value);
// Replaces every occurrence of `from` by `to`.
[[nodiscard]] AnsiString StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);

// The processors this process may run on (its affinity mask, which taskset narrows), at least one.
[[nodiscard]] unsigned UsableProcessors();
// Runs job(0) to job(count - 1), on threads of their own where threads can be had.
void InParallel(std::size_t count, const std::function<void(std::size_t)>& job);
// Hands the heap's free pages back to the system, after a window has dropped large data.
void ReturnFreedMemory();

// Numbers the distinct values met, from 0 in the order they are met (open addressing over their
// hashes). Same tells two values that count as one.
template <class T, class Hash, class Same>
class TDistinctNumbers {
 public:
  explicit TDistinctNumbers(std::size_t expected) {
    std::size_t size = 16;
    while (size < expected * 2) size *= 2;
    Slots.assign(size, kEmpty);
    Mask = size - 1;
  }
  std::uint32_t Number(const T& value) {
    if (Values.size() * 2 >= Slots.size()) Grow();
    std::size_t slot = Hash()(value) & Mask;
    while (Slots[slot] != kEmpty) {
      if (Same()(Values[Slots[slot]], value)) return Slots[slot];
      slot = (slot + 1) & Mask;
    }
    Slots[slot] = static_cast<std::uint32_t>(Values.size());
    Values.push_back(value);
    return Slots[slot];
  }
  // The first value of each number.
  std::vector<T> Values;

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  void Grow() {
    std::vector<std::uint32_t> grown(Slots.size() * 2, kEmpty);
    const std::size_t mask = grown.size() - 1;
    for (std::uint32_t number = 0; number < Values.size(); ++number) {
      std::size_t slot = Hash()(Values[number]) & mask;
      while (grown[slot] != kEmpty) slot = (slot + 1) & mask;
      grown[slot] = number;
    }
    Slots = std::move(grown);
    Mask = mask;
  }
  std::vector<std::uint32_t> Slots;
  std::size_t Mask = 0;
};
