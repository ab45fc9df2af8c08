// vokcheck FILE.vok: loads a character through the character library and
// reports what the viewer will get: the display flags, each part with
// whether its .x file is there, each motion with its frame and key counts,
// and every problem found. Exit code 0 when the file loads, 1 when it does
// not, 2 for a usage error; with --strict also 3 when it loads but would not
// show as meant (a part file is missing, no motion "歩く", ...).
#include <dazive.h>

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Code page 932 as UTF-8, for the terminal; bytes iconv cannot take are
// shown as \xNN.
std::string ToUtf8(const char* cp932) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  const size_t length = std::strlen(cp932);
  if (cd == reinterpret_cast<iconv_t>(-1)) return cp932;
  size_t at = 0;
  while (at < length) {
    char buffer[16];
    char* in = const_cast<char*>(cp932 + at);
    // One character at a time: a lead byte and its trail, or one byte.
    const auto lead = static_cast<unsigned char>(cp932[at]);
    size_t inLeft = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && at + 1 < length ? 2 : 1;
    const size_t taken = inLeft;
    char* dst = buffer;
    size_t outLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", lead);
      out += hex;
      ++at;
    } else {
      out.append(buffer, dst);
      at += taken;
    }
  }
  iconv_close(cd);
  return out;
}

// The part path as the platform opens it here: relative to the working
// directory, every backslash byte a folder separator.
std::string AsOpened(const char* path) {
  std::string local = path;
  std::replace(local.begin(), local.end(), '\\', '/');
  return local;
}

bool IsFile(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FlagText(unsigned value, const char* const* words, unsigned wordCount) {
  std::string text = std::to_string(value);
  if (value == 0xFF) return text + " (keep)";
  if (value < wordCount && words[value]) return text + " (" + words[value] + ")";
  return text;
}

int Usage() {
  std::fprintf(stderr,
               "usage: vokcheck [--strict] FILE.vok\n"
               "  Loads a character file through the character library and reports its\n"
               "  flags, parts, motions and problems. Part files are looked up relative\n"
               "  to the working directory, as the viewer does: run it in the viewer's folder.\n"
               "  Exit: 0 loads, 1 does not load, 2 usage, 3 (--strict) loads with warnings.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool strict = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--strict") == 0) {
      strict = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || file) {
      return Usage();
    } else {
      file = argv[i];
    }
  }
  if (!file) return Usage();

  VokObject object;
  std::memset(static_cast<void*>(&object), 0, sizeof object);
  Vok_Func_ObjectInit(&object);
  const int code = Vok_Func_Load(&object, file, "");
  if (code != VOK_OK) {
    std::printf("%s: does not load (code %d)\n", file, code);
    const int count = Vok_Func_GetProblemCount();
    std::printf("problems: %d\n", count);
    for (int i = 0; i < count; ++i) std::printf("  error: %s\n", Vok_Func_GetProblem(i));
    return 1;
  }

  std::vector<std::string> warnings;
  std::printf("%s: loads\n", file);
  static const char* const kCull[] = {"none", "clockwise", "counter-clockwise"};
  static const char* const kHanded[] = {"left-handed", "right-handed"};
  std::printf("flags: cull-mode %s, right-handed %s, extra-flag %s\n", FlagText(object.cullMode, kCull, 3).c_str(),
              FlagText(object.rightHanded, kHanded, 2).c_str(), FlagText(object.extraFlag, nullptr, 0).c_str());
  if (object.cullMode > 2 && object.cullMode != 0xFF) {
    warnings.push_back("cull-mode " + std::to_string(object.cullMode) + " is no cull mode; the viewer keeps its own");
  }

  std::printf("parts: %u\n", object.partCount);
  std::vector<bool> posed(object.partCount, false);
  for (unsigned p = 0; p < object.partCount; ++p) {
    const char* path = object.partFiles[p].path;
    const std::string opened = AsOpened(path);
    const bool present = IsFile(opened);
    std::printf("  %3u  %-28s %s\n", p, ToUtf8(path).c_str(), present ? "present" : "MISSING");
    if (!present) warnings.push_back("part " + std::to_string(p) + ": no file " + ToUtf8(opened.c_str()));
  }

  std::printf("motions: %u\n", object.motionCount);
  bool hasWalk = false;
  for (unsigned m = 0; m < object.motionCount; ++m) {
    const VokMotion& motion = object.motions[m];
    const std::string name = ToUtf8(motion.name);
    if (std::strcmp(motion.name, "\x95\xE0\x82\xAD") == 0) hasWalk = true;
    unsigned fewest = 0, most = 0, empty = 0;
    for (unsigned f = 0; f < motion.frameCount; ++f) {
      const VokFrame& frame = motion.frames[f];
      fewest = f == 0 ? frame.keyCount : std::min<unsigned>(fewest, frame.keyCount);
      most = std::max<unsigned>(most, frame.keyCount);
      if (frame.keyCount == 0) ++empty;
      std::vector<bool> seen(object.partCount, false);
      for (unsigned k = 0; k < frame.keyCount; ++k) {
        const auto part = static_cast<unsigned>(frame.keys[k].part);
        if (seen[part]) {
          warnings.push_back("motion " + std::to_string(m) + " \"" + name + "\" frame " + std::to_string(f) +
                             ": part " + std::to_string(part) + " is posed twice and drawn twice");
        }
        seen[part] = true;
        posed[part] = true;
      }
    }
    std::printf("  %3u  \"%s\"  %u frames, %u to %u keys per frame\n", m, name.c_str(), motion.frameCount, fewest,
                most);
    if (motion.frameCount == 0) warnings.push_back("motion " + std::to_string(m) + " \"" + name + "\" has no frames");
    if (empty > 0) {
      warnings.push_back("motion " + std::to_string(m) + " \"" + name + "\" has " + std::to_string(empty) +
                         " frames without keys; they show nothing");
    }
    for (unsigned n = 0; n < m; ++n) {
      if (std::strcmp(object.motions[n].name, motion.name) == 0) {
        warnings.push_back("motion " + std::to_string(m) + " has the name of motion " + std::to_string(n) +
                           " and can never be selected by name");
        break;
      }
    }
  }
  for (unsigned p = 0; p < object.partCount; ++p) {
    if (!posed[p]) warnings.push_back("part " + std::to_string(p) + " is posed by no key and never drawn");
  }
  if (!hasWalk) warnings.push_back("no motion is named \"歩く\": the viewer shows nothing at start-up");

  std::printf("problems: %zu\n", warnings.size());
  for (const std::string& warning : warnings) std::printf("  warning: %s\n", warning.c_str());
  Vok_Func_Delete(&object);
  return strict && !warnings.empty() ? 3 : 0;
}
