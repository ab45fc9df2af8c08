// The launcher: reads its options, makes or refuses the files it will write,
// opens the display, and runs the program's WinMain. Paths given to
// --capture, --sheet, --trace and --log-file are taken relative to the
// directory the launcher was started in, before --dir changes it.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <vok_log.h>
#include <vok_platform.h>
#include <vok_version.h>

#include "display.h"
#include "file_watch.h"
#include "frame_recorder.h"
#include "options.h"
#include "state.h"

using namespace vok::win32;

// A program that takes arguments of its own defines this (see
// vok_program_arguments in platform/win32/CMakeLists.txt); without it the
// launcher refuses any argument that is not one of its options.
extern "C" const char* VokProgram_Arguments(void) __attribute__((weak));

namespace {

std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool HasEnv(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

std::string ProgramName(int argc, const char* const* argv) {
  if (argc < 1 || !argv[0] || !*argv[0]) return "program";
  return std::filesystem::path(argv[0]).filename().string();
}

// Makes the folders of an output file and checks that the file can be
// written; a file that did not exist is left only when `keep`. False with
// the reason in *why.
bool PrepareOutputFile(const std::string& path, bool truncate, bool keep, std::string* why) {
  std::filesystem::path parent = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) {
    *why = "cannot make the folder " + parent.string() + ": " + ec.message();
    return false;
  }
  struct stat st;
  const bool existed = ::stat(path.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    *why = "it is a folder";
    return false;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND), 0644);
  if (fd < 0) {
    *why = std::string("cannot write it: ") + std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (!existed && !keep) ::unlink(path.c_str());
  return true;
}

bool PrepareOutputFolder(const std::string& path, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec || !std::filesystem::is_directory(path)) {
    *why = "cannot make the folder" + (ec ? ": " + ec.message() : std::string());
    return false;
  }
  if (::access(path.c_str(), W_OK) != 0) {
    *why = std::string("cannot write into it: ") + std::strerror(errno);
    return false;
  }
  return true;
}

// Connects to a socket within a second; false with the reason.
bool ConnectWithin(int fd, const sockaddr* address, socklen_t length, std::string* why) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  if (::connect(fd, address, length) == 0) return true;
  if (errno != EINPROGRESS) {
    *why = std::strerror(errno);
    return false;
  }
  pollfd p{fd, POLLOUT, 0};
  if (::poll(&p, 1, 1000) != 1) {
    *why = "no answer within a second";
    return false;
  }
  int error = 0;
  socklen_t size = sizeof error;
  ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
  if (error != 0) *why = std::strerror(error);
  return error == 0;
}

// Whether the X server DISPLAY names answers, within a second: SDL would
// otherwise try other drivers, or wait on an unreachable host.
bool ReachX(const std::string& display, std::string* why) {
  size_t colon = display.rfind(':');
  if (colon == std::string::npos) {
    *why = "not of the form [HOST]:NUMBER";
    return false;
  }
  std::string host = display.substr(0, colon);
  int number = std::atoi(display.c_str() + colon + 1);
  if (host.empty() || host == "unix") {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The server's abstract socket first, then the file.
    std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    bool ok = ConnectWithin(fd, reinterpret_cast<sockaddr*>(&address), length, why);
    ::close(fd);
    if (ok) return true;
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::memset(address.sun_path, 0, sizeof address.sun_path);
    std::memcpy(address.sun_path, name.data(), name.size());
    ok = ConnectWithin(fd, reinterpret_cast<sockaddr*>(&address), sizeof address, why);
    ::close(fd);
    if (!ok) *why = "no X server at " + name + " (" + *why + ")";
    return ok;
  }
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string port = std::to_string(6000 + number);
  if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) {
    *why = "unknown host " + host;
    return false;
  }
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  bool ok = fd >= 0 && ConnectWithin(fd, found->ai_addr, found->ai_addrlen, why);
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  return ok;
}

// A window system the launcher can reach, with the SDL driver for it; false
// with the reason naming the variables.
bool ReachableDisplay(std::string* driver, std::string* why) {
  if (HasEnv("DISPLAY")) {
    std::string reason;
    if (ReachX(std::getenv("DISPLAY"), &reason)) {
      *driver = "x11";
      return true;
    }
    *why = std::string("DISPLAY=") + std::getenv("DISPLAY") + ": " + reason;
  }
  if (HasEnv("WAYLAND_DISPLAY")) {
    std::string name = std::getenv("WAYLAND_DISPLAY");
    std::string path =
        name[0] == '/' ? name
                       : (HasEnv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "") + std::string("/") + name;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
      *driver = "wayland";
      return true;
    }
    *why += (why->empty() ? "" : "; ") + std::string("WAYLAND_DISPLAY=") + name + ": no socket " + path;
  }
  if (why->empty()) *why = "DISPLAY is not set (nor WAYLAND_DISPLAY)";
  return false;
}

int UsageError(const std::string& program, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
  std::fprintf(stderr, "Try '%s --help' for the options.\n", program.c_str());
  return 2;
}

}  // namespace

extern "C" {

int VokPlatform_Configure(int argc, const char* const* argv, int* firstProgramArg) {
  const std::string program = ProgramName(argc, argv);
  const char* programArguments = VokProgram_Arguments ? VokProgram_Arguments() : nullptr;
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, &o, &error, programArguments != nullptr)) return UsageError(program, error);
  if (o.help) {
    std::printf("Usage: %s [OPTIONS]%s%s\n", program.c_str(), programArguments ? " [--] " : "",
                programArguments ? programArguments : "");
    std::fputs(OptionsHelp(), stdout);
    return 1;
  }
  if (o.version) {
    std::printf("%s %s\n", program.c_str(), VOK_VERSION);
    return 1;
  }
  o.captureDir = Absolute(o.captureDir);
  o.sheetFile = Absolute(o.sheetFile);
  o.traceFile = Absolute(o.traceFile);
  o.logFile = Absolute(o.logFile);
  std::string why;
  if (!o.captureDir.empty() && !PrepareOutputFolder(o.captureDir, &why))
    return UsageError(program, "--capture " + o.captureDir + ": " + why);
  if (!o.sheetFile.empty() && !PrepareOutputFile(o.sheetFile, false, false, &why))
    return UsageError(program, "--sheet " + o.sheetFile + ": " + why);
  if (!o.traceFile.empty() && !PrepareOutputFile(o.traceFile, false, true, &why))
    return UsageError(program, "--trace " + o.traceFile + ": " + why);
  if (!o.logFile.empty() && !PrepareOutputFile(o.logFile, true, true, &why))
    return UsageError(program, "--log-file " + o.logFile + ": " + why);
  if (!o.dir.empty() && chdir(o.dir.c_str()) != 0)
    return UsageError(program, "--dir " + o.dir + ": cannot change to it");

  std::unique_ptr<Display> display;
  if (o.display == DisplayChoice::Window) {
    std::string driver;
    if (!ReachableDisplay(&driver, &why))
      return UsageError(program, "--window: no display to open a window on: " + why);
    // Only the driver of the display found: never SDL's offscreen one.
    if (!HasEnv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
    display = MakeSdlDisplay(&why);
    if (!display) return UsageError(program, "--window: cannot open a window: " + why);
  } else if (o.display == DisplayChoice::Automatic) {
    std::string driver;
    why.clear();
    // Only a desktop's display counts: SDL could otherwise take over a
    // console's frame buffer.
    if (ReachableDisplay(&driver, &why)) {
      if (!HasEnv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
      display = MakeSdlDisplay(&why);
    }
    if (!display) std::fprintf(stderr, "launcher: no display available (%s); running headless\n", why.c_str());
  }
  if (!display) display = MakeHeadlessDisplay();
  const bool headless = display->Headless();
  const uint64_t tickLimit = o.ticks < 0 ? (headless ? 64 : 0) : static_cast<uint64_t>(o.ticks);
  if (!CheckScriptAgainstTicks(o.script, tickLimit, &error)) return UsageError(program, error);

  if (!o.traceFile.empty()) setenv("VOK_D3D8_TRACE", o.traceFile.c_str(), 1);
  if (!o.logChannels.empty()) setenv("VOK_LOG", o.logChannels.c_str(), 1);
  if (!o.logFile.empty()) setenv("VOK_LOG_FILE", o.logFile.c_str(), 1);
  VokLog_Reconfigure();

  Platform& p = State();
  p.watcher.reset();
  p.display = std::move(display);
  if (o.watch) {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    std::vector<std::string> outputs;
    for (const std::string& out : {o.captureDir, o.sheetFile, o.traceFile, o.logFile})
      if (!out.empty()) outputs.push_back(std::filesystem::weakly_canonical(out, ec).string());
    p.watcher = FileWatcher::Start(
        std::filesystem::weakly_canonical(folder, ec).string(), outputs,
        [] {
          Platform& state = State();
          state.watchPresses.fetch_add(1);
          if (state.display) state.display->Wake();
        },
        &why);
    if (!p.watcher) return UsageError(program, "--watch: " + why);
  }
  p.virtualTime = headless && !o.realtime;
  p.virtualNow = 0;
  p.realStart = 0;
  p.tickLimit = tickLimit;
  p.script = o.script;
  p.scriptNext = 0;
  p.recorder.reset();
  if (!o.captureDir.empty() || !o.sheetFile.empty())
    p.recorder = std::make_unique<FrameRecorder>(o.captureDir, o.sheetFile);
  if (firstProgramArg) *firstProgramArg = o.firstProgramArg;
  p.options = std::move(o);
  p.configured = true;
  return 0;
}

void VokPlatform_Finish(void) {
  Platform& p = State();
  p.watcher.reset();
  if (p.recorder) p.recorder->Finish();
  p.recorder.reset();
  // Windows left open go with the display; no message is sent any more.
  ResetState();
}

}  // extern "C"
