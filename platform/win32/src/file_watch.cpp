// The folder watcher. An editor's save is often several events (a temporary
// file written, renamed over the old one, a backup made); they count as one
// change once no event came for kSettleMs. Only finished writes
// (IN_CLOSE_WRITE) and files moved in (IN_MOVED_TO) count; hidden files and
// backups ("~") do not. New subfolders are watched as they appear.
#include "file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vok::win32 {

std::unique_ptr<FileWatcher> FileWatcher::Start(const std::string& folder, std::vector<std::string> ignored,
                                                std::function<void()> settled, std::string* why) {
  std::unique_ptr<FileWatcher> w(new FileWatcher());
  w->inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  w->stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (w->inotify_ < 0 || w->stopFd_ < 0) {
    *why = std::strerror(errno);
    return nullptr;
  }
  w->ignored_ = std::move(ignored);
  w->settled_ = std::move(settled);
  w->AddTree(folder);
  if (w->watches_.empty()) {
    *why = "cannot watch " + folder + ": " + std::strerror(errno);
    return nullptr;
  }
  w->thread_ = std::thread([raw = w.get()] { raw->Run(); });
  return w;
}

FileWatcher::~FileWatcher() {
  if (thread_.joinable()) {
    uint64_t one = 1;
    if (::write(stopFd_, &one, sizeof one) < 0) {
      // The thread polls the descriptor; a failed write leaves nothing to do.
    }
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

bool FileWatcher::Ignored(const std::string& path) const {
  for (const std::string& out : ignored_)
    if (!out.empty() && (path == out || path.rfind(out + "/", 0) == 0)) return true;
  return false;
}

void FileWatcher::AddTree(const std::string& folder) {
  if (Ignored(folder)) return;
  const uint32_t mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_ONLYDIR;
  int wd = inotify_add_watch(inotify_, folder.c_str(), mask);
  if (wd < 0) return;
  watches_.emplace_back(wd, folder);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code dirEc;
    if (it->is_directory(dirEc) && !it->is_symlink(dirEc)) AddTree(it->path().string());
  }
}

void FileWatcher::Run() {
  bool pending = false;
  alignas(inotify_event) char buffer[8192];
  for (;;) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    int ready = ::poll(fds, 2, pending ? kSettleMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (fds[1].revents & POLLIN)) return;
    if (ready == 0) {
      // Quiet for kSettleMs after a change: one save.
      pending = false;
      settled_();
      continue;
    }
    ssize_t n = ::read(inotify_, buffer, sizeof buffer);
    for (ssize_t at = 0; n > 0 && at < n;) {
      const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      std::string folder;
      for (const auto& [wd, path] : watches_)
        if (wd == e->wd) folder = path;
      if (folder.empty() || e->len == 0) continue;
      std::string name = e->name;
      std::string path = folder + "/" + name;
      if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
        AddTree(path);
        continue;
      }
      if (!(e->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))) continue;
      if (name[0] == '.' || name.back() == '~' || Ignored(path)) continue;
      pending = true;
    }
  }
}

}  // namespace vok::win32
