// vokcheck FILE.vok: loads a character through the library and says whether
// it loads.
#include <dazive.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vokcheck FILE.vok\n");
    return 2;
  }
  VokObject object{};
  Vok_Func_ObjectInit(&object);
  const int code = Vok_Func_Load(&object, argv[1], "");
  if (code != 0) {
    std::fprintf(stderr, "vokcheck: %s (code %d)\n", Vok_Func_GetLastError(), code);
    return 1;
  }
  std::printf("%s: loads, %u parts, %u motions\n", argv[1], object.partCount, object.motionCount);
  Vok_Func_Delete(&object);
  return 0;
}
