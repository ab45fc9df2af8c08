// The scene driver: `scenes NAME OUT.png` runs one scene and writes its
// image; `scenes --list` prints the scene names. It prints the device type
// used, so that the reference run can record it.
#include "scene.h"

#include <stdio.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
  std::string args = cmdLine ? cmdLine : "";
  const size_t space = args.find(' ');
  const std::string name = args.substr(0, space);
  if (name == "--list") {
    for (const conformance::SceneInfo& s : conformance::AllScenes()) printf("%s\n", s.name);
    return 0;
  }
  const conformance::SceneInfo* scene = conformance::FindScene(name);
  if (!scene || space == std::string::npos) {
    fprintf(stderr, "usage: scenes --list | scenes NAME OUT.png\n");
    return 2;
  }
  const std::string out = args.substr(space + 1);
  conformance::Image image;
  std::string error;
  D3DDEVTYPE type = D3DDEVTYPE_HAL;
  if (!conformance::RunScene(*scene, image, error, &type)) {
    fprintf(stderr, "%s: %s\n", scene->name, error.c_str());
    return 1;
  }
  if (image.width == 0) {
    printf("%s device=%s capture=external\n", scene->name, type == D3DDEVTYPE_REF ? "REF" : "HAL");
    return 0;
  }
  if (!conformance::WritePng(image, out.c_str())) {
    fprintf(stderr, "%s: cannot write %s\n", scene->name, out.c_str());
    return 1;
  }
  printf("%s device=%s size=%dx%d\n", scene->name, type == D3DDEVTYPE_REF ? "REF" : "HAL", image.width,
         image.height);
  fflush(stdout);
  return 0;
}
