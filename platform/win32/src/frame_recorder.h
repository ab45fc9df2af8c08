// Keeps the frames presented to client areas: each one as a PNG file
// (--capture DIR), and a small copy of each for one contact sheet (--sheet).
#ifndef VOK_WIN32_FRAME_RECORDER_H
#define VOK_WIN32_FRAME_RECORDER_H

#include <cstdint>
#include <string>
#include <vector>

namespace vok::win32 {

struct ClientImage;

class FrameRecorder {
 public:
  FrameRecorder(std::string captureDir, std::string sheetFile);
  // One presented frame: the whole client image after the present.
  void Frame(const ClientImage& image);
  // Writes the sheet; false when it could not be written.
  bool Finish();
  uint64_t frames() const { return frames_; }

 private:
  struct Thumb {
    uint64_t index;
    int width, height;
    std::vector<uint32_t> pixels;
  };
  std::string captureDir_;
  std::string sheetFile_;
  uint64_t frames_ = 0;
  uint64_t stride_ = 1;  // keep every stride-th frame on the sheet
  std::vector<Thumb> thumbs_;
  bool warned_ = false;
};

}  // namespace vok::win32

#endif  // VOK_WIN32_FRAME_RECORDER_H
