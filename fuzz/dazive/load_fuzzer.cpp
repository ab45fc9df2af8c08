// libFuzzer target: any bytes as a character file. The load must return a
// code, hold no character after a failure, keep its data consistent after a
// success, and leave nothing allocated once the record is deleted.
#include <dazive.h>
#include <dazive_layout.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

const std::string& InputPath() {
  static const std::string path = "/tmp/dazive_fuzz_" + std::to_string(::getpid()) + ".vok";
  return path;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(InputPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  VokObject object;
  std::memset(static_cast<void*>(&object), 0x77, sizeof object);
  Vok_Func_ObjectInit(&object);
  const int code = Vok_Func_Load(&object, InputPath().c_str(), "");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&object);
  for (size_t i = DAZIVE_VIEWER_OFFSET; i < sizeof object; ++i) Check(bytes[i] == 0x77);
  if (code != VOK_OK) {
    Check(object.partCount == 0 && object.motionCount == 0 && !object.partFiles && !object.motions);
    Check(Vok_Func_GetProblemCount() > 0 && Vok_Func_GetLastError()[0] != '\0');
  } else {
    // Read everything the viewer would read.
    for (unsigned p = 0; p < object.partCount; ++p) Check(std::strlen(object.partFiles[p].path) < VOK_PART_PATH_SIZE);
    for (unsigned m = 0; m < object.motionCount; ++m) {
      const VokMotion& motion = object.motions[m];
      Check(std::memchr(motion.name, 0, VOK_MOTION_NAME_SIZE) != nullptr);
      for (unsigned f = 0; f < motion.frameCount; ++f) {
        const VokFrame& frame = motion.frames[f];
        for (unsigned k = 0; k < frame.keyCount; ++k) {
          Check(frame.keys[k].part >= 0 && frame.keys[k].part < object.partCount);
        }
      }
    }
  }
  Vok_Func_Delete(&object);
  Vok_Func_Delete(&object);
  return 0;
}
