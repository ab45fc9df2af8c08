// --watch: a thread that watches a folder and its subfolders (inotify) and,
// once a burst of saves has settled, asks the user-interface thread to press
// F3 for the program.
#ifndef VOK_WIN32_FILE_WATCH_H
#define VOK_WIN32_FILE_WATCH_H

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vok::win32 {

class FileWatcher {
 public:
  // Watches `folder`, skipping paths under any of `ignored` (the launcher's
  // own outputs). `settled` runs on the watcher's thread after each burst.
  static std::unique_ptr<FileWatcher> Start(const std::string& folder, std::vector<std::string> ignored,
                                            std::function<void()> settled, std::string* why);
  ~FileWatcher();

  // How long a burst of changes must be quiet before it counts as one save.
  static constexpr int kSettleMs = 150;

 private:
  FileWatcher() = default;
  void Run();
  void AddTree(const std::string& folder);
  bool Ignored(const std::string& path) const;

  int inotify_ = -1;
  int stopFd_ = -1;
  std::vector<std::pair<int, std::string>> watches_;  // descriptor, folder
  std::vector<std::string> ignored_;
  std::function<void()> settled_;
  std::thread thread_;
};

}  // namespace vok::win32

#endif  // VOK_WIN32_FILE_WATCH_H
