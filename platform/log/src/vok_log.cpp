// The diagnostic channels. The setting is read once from the environment,
// on the first call, and kept in atomics so that any thread may log. Each
// line goes out in one write() to standard error or to a file opened with
// O_APPEND, so lines from threads, or from the copies of this library in
// other components, never interleave.
#include <vok_log.h>

#include <fcntl.h>
#include <unistd.h>

// Windows has no O_CLOEXEC; its flag that keeps a handle from child
// processes is _O_NOINHERIT.
#if !defined(O_CLOEXEC) && defined(_O_NOINHERIT)
#define O_CLOEXEC _O_NOINHERIT
#endif

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

constexpr const char* kChannels[] = {"file", "dazive", "d3dx", "d3d8", "win32"};
constexpr unsigned kAll = (1u << (sizeof kChannels / sizeof kChannels[0])) - 1;

std::atomic<bool> gConfigured{false};
std::atomic<unsigned> gMask{0};
std::atomic<int> gFd{2};
std::mutex gConfigMutex;

int ChannelBit(const char* name, size_t length) {
  for (size_t i = 0; i < sizeof kChannels / sizeof kChannels[0]; ++i)
    if (std::strlen(kChannels[i]) == length && std::strncmp(kChannels[i], name, length) == 0)
      return static_cast<int>(i);
  return -1;
}

// The mask a list names; false with the first unknown name in *bad.
bool ParseList(const char* list, unsigned* mask, std::string* bad) {
  *mask = 0;
  const char* at = list;
  while (*at) {
    const char* end = std::strchr(at, ',');
    size_t length = end ? static_cast<size_t>(end - at) : std::strlen(at);
    if (length == 3 && std::strncmp(at, "all", 3) == 0) {
      *mask |= kAll;
    } else if (length > 0) {
      int bit = ChannelBit(at, length);
      if (bit < 0) {
        *bad = std::string(at, length);
        return false;
      }
      *mask |= 1u << bit;
    }
    at += length;
    if (*at == ',') ++at;
  }
  return true;
}

void ConfigureLocked() {
  const char* list = std::getenv("VOK_LOG");
  unsigned mask = 0;
  std::string bad;
  if (list && !ParseList(list, &mask, &bad))
    std::fprintf(stderr, "VOK_LOG: unknown channel \"%s\" (channels: %s, all)\n", bad.c_str(), VOK_LOG_CHANNELS);
  int old = gFd.exchange(2);
  if (old != 2) ::close(old);
  const char* file = std::getenv("VOK_LOG_FILE");
  if (mask != 0 && file && *file) {
    int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0)
      gFd.store(fd);
    else
      std::fprintf(stderr, "VOK_LOG_FILE: cannot open %s: %s; logging to standard error\n", file, std::strerror(errno));
  }
  gMask.store(mask);
  gConfigured.store(true, std::memory_order_release);
}

unsigned Mask() {
  if (!gConfigured.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gConfigMutex);
    if (!gConfigured.load()) ConfigureLocked();
  }
  return gMask.load(std::memory_order_relaxed);
}

void WriteAll(int fd, const char* data, size_t size) {
  // One write() carries the whole line; only a short write (a full pipe
  // interrupted by a signal) continues with a second.
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

extern "C" {

int VokLog_Enabled(const char* channel) {
  unsigned mask = Mask();
  if (mask == 0 || !channel) return 0;
  int bit = ChannelBit(channel, std::strlen(channel));
  return bit >= 0 && (mask & (1u << bit)) != 0;
}

void VokLog(const char* channel, const char* format, ...) {
  if (!VokLog_Enabled(channel)) return;
  const int savedErrno = errno;
  char small[1024];
  int prefix = std::snprintf(small, sizeof small, "[%s] ", channel);
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int body = std::vsnprintf(small + prefix, sizeof small - static_cast<size_t>(prefix) - 1, format, args);
  va_end(args);
  if (body < 0) body = 0;
  std::string big;
  const char* line = small;
  size_t length = static_cast<size_t>(prefix) + static_cast<size_t>(body);
  if (length + 1 >= sizeof small) {
    big.assign(small, static_cast<size_t>(prefix));
    big.resize(length + 1);
    std::vsnprintf(big.data() + prefix, static_cast<size_t>(body) + 1, format, copy);
    big[length] = '\n';
    line = big.data();
  } else {
    small[length] = '\n';
  }
  va_end(copy);
  WriteAll(gFd.load(), line, length + 1);
  errno = savedErrno;
}

int VokLog_CheckList(const char* list, char* bad, unsigned size) {
  unsigned mask = 0;
  std::string unknown;
  if (list && ParseList(list, &mask, &unknown)) return 1;
  if (bad && size > 0) std::snprintf(bad, size, "%s", unknown.c_str());
  return 0;
}

void VokLog_Reconfigure(void) {
  std::lock_guard<std::mutex> lock(gConfigMutex);
  ConfigureLocked();
}

}  // extern "C"
