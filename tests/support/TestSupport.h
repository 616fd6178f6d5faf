#pragma once
// Fixtures shared by the tests: a temporary folder that serves as the program folder and as the
// settings home, and helpers to read and write whole files.

#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "Files.h"

namespace testing_support {

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder, removed at the end; it is the program folder and $XDG_CONFIG_HOME meanwhile, and
// its "data" (made only when needed) is $XDG_DATA_HOME.
class TempProgramFolder {
 public:
  TempProgramFolder() {
    std::random_device random;
    Path = std::filesystem::temp_directory_path() / ("vab-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(Path / "config");
    SetProgramFolder(Path.string() + "/");
    setenv("XDG_CONFIG_HOME", (Path / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Path / "data").c_str(), 1);
  }
  ~TempProgramFolder() {
    SetProgramFolder("");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    std::error_code ec;
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Path, ec);
  }
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  [[nodiscard]] std::string File(std::string_view name) const { return (Path / name).string(); }
  std::filesystem::path Path;
};

// Makes an existing folder read-only for this process, root included, while it lives: a read-only
// bind mount of the folder onto itself where the process may mount, else mode 0555 (which stops
// all but root). False when the folder can be written all the same.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::filesystem::path folder) : Path(std::move(folder)) {
    if (::mount(Path.c_str(), Path.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      Mounted = true;
      ::mount(nullptr, Path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    } else {
      std::error_code ec;
      std::filesystem::permissions(Path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove,
                                   ec);
    }
  }
  ~ReadOnlyFolder() {
    std::error_code ec;
    if (Mounted)
      ::umount2(Path.c_str(), MNT_DETACH);
    else
      std::filesystem::permissions(Path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ec);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
  explicit operator bool() const { return ::access(Path.c_str(), W_OK) != 0; }

 private:
  std::filesystem::path Path;
  bool Mounted = false;
};

// The resident bytes of this process's mapping that holds address (its "Rss" in /proc/self/smaps),
// or -1 where no mapping holds it.
inline long long ResidentBytesOfMapping(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::uintptr_t start = 0, end = 0;
    char dash = 0;
    if (fields >> std::hex >> start >> dash >> end && dash == '-') {
      inside = at >= start && at < end;
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      return std::stoll(line.substr(4)) * 1024;
    }
  }
  return -1;
}

}  // namespace testing_support
