/*
 * Parses in-memory RIFF/WAVE images and plays them through ALSA on one worker thread owned by a
 * process-wide SoundPlayer. Submit stores the request as the single pending one and bumps a
 * generation counter. The worker takes the latest pending request and plays it in short chunks,
 * checking between chunks whether the generation has moved on. WaitFor and WaitIdle wait on
 * FChanged, and FMutex guards every shared field.
 */
#include "Sound.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Assembles width bytes with the low byte first, so bytes 0x10 0x27 at width 2 give 0x2710, which
// is 10000. The caller keeps offset + width inside bytes.
std::uint32_t ReadLE(std::string_view bytes, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  return value;
}

constexpr unsigned WAVE_FORMAT_PCM = 1;
constexpr unsigned kMaxChannels = 8;
constexpr unsigned kMaxRate = 768000;

// The block size must be exactly one frame, because Play steps through the samples by blockAlign;
// for example, 2 channels of 16 bits need blockAlign 4.
bool IsPlayablePcm(unsigned formatTag, unsigned channels, unsigned rate, unsigned bits, unsigned blockAlign) {
  if (formatTag != WAVE_FORMAT_PCM) return false;
  if (channels == 0 || channels > kMaxChannels || rate == 0 || rate > kMaxRate) return false;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  return blockAlign == channels * bits / 8;
}

snd_pcm_format_t AlsaFormat(unsigned bits) {
  switch (bits) {
    case 8:
      return SND_PCM_FORMAT_U8;
    case 16:
      return SND_PCM_FORMAT_S16_LE;
    case 24:
      return SND_PCM_FORMAT_S24_3LE;
    default:
      return SND_PCM_FORMAT_S32_LE;
  }
}

// ALSA prints its failures to the standard error; a program without a sound device stays quiet.
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

struct SoundRequest {
  std::vector<char> Image;
  TWaveFormat Format;
};

// Plays one sound at a time on a thread of its own; a newer request stops the one playing
// between two short writes.
class SoundPlayer final {
 public:
  static SoundPlayer& Instance() {
    static SoundPlayer player;
    return player;
  }

  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  // The generation is bumped as well as FStopping being set, so a Play in progress sees itself
  // replaced and drops its audio before the join.
  ~SoundPlayer() {
    {
      const std::lock_guard lock(FMutex);
      FStopping = true;
      ++FGeneration;
    }
    FWake.notify_all();
    if (FThread.joinable()) FThread.join();
  }

  // Queues request (null: silence) and returns its number.
  std::uint64_t Submit(std::shared_ptr<const SoundRequest> request) {
    std::uint64_t generation = 0;
    {
      const std::lock_guard lock(FMutex);
      // The worker starts on the first Submit, so a program that never plays a sound creates no
      // thread.
      if (!FThread.joinable()) FThread = std::thread([this] { Run(); });
      // A request the worker has not yet taken is overwritten, so only the latest of several quick
      // submits plays.
      FPending = std::move(request);
      FHasPending = true;
      generation = ++FGeneration;
    }
    FWake.notify_all();
    return generation;
  }

  // Waits until the request numbered generation has ended or been replaced.
  void WaitFor(std::uint64_t generation) {
    std::unique_lock lock(FMutex);
    // The wait also ends when a later Submit has changed FGeneration, so a synchronous caller
    // returns as soon as its sound is replaced.
    FChanged.wait(lock, [&] { return FFinished >= generation || FGeneration != generation || FStopping; });
  }

  bool WaitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(FMutex);
    return FChanged.wait_for(lock, timeout, [&] { return !FBusy && !FHasPending; });
  }

  void SetDevice(const AnsiString& name) {
    const std::lock_guard lock(FMutex);
    FDevice = name.empty() ? AnsiString("default") : name;
  }

 private:
  SoundPlayer() { snd_lib_error_set_handler(&IgnoreAlsaError); }

  void Run() {
    std::unique_lock lock(FMutex);
    for (;;) {
      FWake.wait(lock, [&] { return FHasPending || FStopping; });
      if (FStopping) return;
      const std::shared_ptr<const SoundRequest> request = std::move(FPending);
      // This is read under the lock that took FPending, so it matches the request taken; any
      // Submit after the unlock makes Replaced true.
      const std::uint64_t generation = FGeneration;
      const AnsiString device = FDevice;
      FHasPending = false;
      FBusy = true;
      lock.unlock();
      if (request) Play(*request, device, generation);
      lock.lock();
      FBusy = false;
      // This is set even for a null request or a device that failed to open, so WaitFor cannot
      // hang on it.
      FFinished = generation;
      FChanged.notify_all();
    }
  }

  [[nodiscard]] bool Replaced(std::uint64_t generation) {
    const std::lock_guard lock(FMutex);
    return FGeneration != generation;
  }

  void Play(const SoundRequest& request, const AnsiString& device, std::uint64_t generation) {
    const TWaveFormat& format = request.Format;
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking, so that a busy device cannot hold the worker.
    if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
    constexpr unsigned kLatencyUs = 100000;
    // Blocking writes are restored once the device is open; any set-up failure closes the device
    // and plays nothing.
    if (snd_pcm_nonblock(pcm, 0) < 0 ||
        snd_pcm_set_params(pcm, AlsaFormat(format.BitsPerSample), SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels,
                           format.SamplesPerSec, 1, kLatencyUs) < 0) {
      snd_pcm_close(pcm);
      return;
    }
    const char* samples = request.Image.data() + format.DataOffset;
    const auto frames = static_cast<snd_pcm_uframes_t>(format.DataSize / format.BlockAlign);
    // About 20 ms a write, so that a replacement is heard at once.
    const snd_pcm_uframes_t chunk = std::max<snd_pcm_uframes_t>(format.SamplesPerSec / 50, 64);
    snd_pcm_uframes_t written = 0;
    bool replaced = false;
    while (written < frames) {
      if ((replaced = Replaced(generation))) break;
      const snd_pcm_sframes_t n =
          snd_pcm_writei(pcm, samples + written * format.BlockAlign, std::min(chunk, frames - written));
      if (n < 0) {
        // An underrun is recovered and the write retried; an unrecoverable error leaves the loop,
        // and what was written is then drained.
        if (snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) break;
        continue;
      }
      written += static_cast<snd_pcm_uframes_t>(n);
    }
    // A replaced sound is dropped at once instead of drained, so the new one starts without the
    // old tail.
    if (replaced || Replaced(generation))
      snd_pcm_drop(pcm);
    else
      snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
  }

  std::mutex FMutex;
  std::condition_variable FWake;
  std::condition_variable FChanged;
  std::shared_ptr<const SoundRequest> FPending;
  bool FHasPending = false;
  bool FBusy = false;
  bool FStopping = false;
  std::uint64_t FGeneration = 0;
  std::uint64_t FFinished = 0;
  AnsiString FDevice = "default";
  std::thread FThread;
};

}  // namespace

std::optional<TWaveFormat> ParseWaveImage(std::string_view image) {
  // The RIFF size counts from byte 8, so the chunk list ends at 8 plus that size, and it must fit
  // in image; bytes past it are ignored.
  if (image.size() < 12 || image.substr(0, 4) != "RIFF" || image.substr(8, 4) != "WAVE") return std::nullopt;
  const std::uint64_t riffEnd = 8 + static_cast<std::uint64_t>(ReadLE(image, 4, 4));
  if (riffEnd > image.size()) return std::nullopt;

  std::optional<TWaveFormat> format;
  bool haveData = false;
  std::size_t dataSize = 0;
  std::size_t dataOffset = 0;
  std::uint64_t pos = 12;
  while (pos + 8 <= riffEnd) {
    const std::string_view id = image.substr(pos, 4);
    const std::uint64_t size = ReadLE(image, pos + 4, 4);
    const std::uint64_t body = pos + 8;
    // The check is written as size > riffEnd - body so that a huge size cannot overflow the
    // addition.
    if (size > riffEnd - body) return std::nullopt;
    if (id == "fmt " && !format) {
      if (size < 16) return std::nullopt;
      TWaveFormat f;
      const unsigned formatTag = ReadLE(image, body, 2);
      f.Channels = ReadLE(image, body + 2, 2);
      f.SamplesPerSec = ReadLE(image, body + 4, 4);
      f.BlockAlign = ReadLE(image, body + 12, 2);
      f.BitsPerSample = ReadLE(image, body + 14, 2);
      if (!IsPlayablePcm(formatTag, f.Channels, f.SamplesPerSec, f.BitsPerSample, f.BlockAlign)) return std::nullopt;
      format = f;
    } else if (id == "data" && !haveData) {
      haveData = true;
      dataOffset = static_cast<std::size_t>(body);
      dataSize = static_cast<std::size_t>(size);
    }
    // Chunks are padded to an even length, so a 7-byte chunk at 12 moves pos to 12 + 8 + 7 + 1 =
    // 28.
    pos = body + size + (size & 1);
  }
  if (!format || !haveData) return std::nullopt;
  format->DataOffset = dataOffset;
  // Trimmed to whole frames: 1001 bytes with blockAlign 4 keep 1000.
  format->DataSize = dataSize - dataSize % format->BlockAlign;
  return format;
}

bool PlaySoundA(const void* sound, std::size_t size, HMODULE, unsigned flags) {
  // A null sound submits an empty request, which stops the current sound whatever the flags are.
  if (!sound) {
    SoundPlayer::Instance().Submit(nullptr);
    return true;
  }
  if ((flags & SND_MEMORY) == 0) return false;
  const std::string_view image(static_cast<const char*>(sound), size);
  const std::optional<TWaveFormat> format = ParseWaveImage(image);
  if (!format) return false;
  auto request = std::make_shared<SoundRequest>(SoundRequest{{image.begin(), image.end()}, *format});
  const std::uint64_t generation = SoundPlayer::Instance().Submit(std::move(request));
  if ((flags & SND_ASYNC) == 0) SoundPlayer::Instance().WaitFor(generation);
  return true;
}

void SetSoundDevice(const AnsiString& name) {
  SoundPlayer::Instance().SetDevice(name);
}

bool WaitForSoundIdle(int timeoutMs) {
  return SoundPlayer::Instance().WaitIdle(std::chrono::milliseconds(timeoutMs));
}
