// vokcheck FILE.vok: checks a character as the viewer will show it and
// prints what it found, as text or (--json) as one JSON object. Exit code 0
// when the viewer loads the character, 1 when it does not (the file does not
// read, or a part mesh does not load), 2 for a usage error; with --strict
// also 3 when it loads but would not show as meant.
#include <cstdio>
#include <cstring>
#include <string>

#include "character_check.h"
#include "vok_version.h"

namespace {

// The exit codes listed here are decided in UsageError and main, so a change there has to be made
// here too.
constexpr char kHelp[] =
    "usage: vokcheck [--strict] [--json] FILE.vok\n"
    "  Checks a character as the viewer will show it: the character file through\n"
    "  the character library, every part mesh and texture through the mesh loader\n"
    "  (textures from the part path's folder up to its last backslash), and the\n"
    "  character posed and seen through the viewer's camera in its 640x500 window:\n"
    "  its size on screen and faces the cull mode removes. Part files are looked\n"
    "  up relative to the working directory, as the viewer does: run it in the\n"
    "  viewer's folder (its --dir).\n"
    "\n"
    "  --strict    exit 3 when the character loads with warnings\n"
    "  --json      print one JSON object instead of text\n"
    "  --version   print the version\n"
    "  -h, --help  this text\n"
    "\n"
    "  Exit: 0 the viewer loads it, 1 it does not (a file error or a part mesh\n"
    "  that does not load), 2 usage, 3 (--strict) it loads with warnings.\n";

// Writes to stderr, so that stdout holds nothing but a report, and returns the exit code so that
// main can return the call itself.
int UsageError(const std::string& what) {
  std::fprintf(stderr, "vokcheck: %s\nTry 'vokcheck --help'.\n", what.c_str());
  return 2;
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  // The bytes must be unsigned: where char is signed, a byte such as 0x82 would be negative and
  // fall into the control byte branch.
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // Large enough for the backslash, the u, four hex digits and the terminator, 7 bytes in all.
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// Gives the number, followed by its word if it has one: with kCull, 1 gives "1 (clockwise)", 255
// gives "255 (keep)" and 7 gives just "7". wordCount must not exceed the length of the table. With
// a count of 0 the table may be null, since the range test fails before words is read.
std::string FlagText(unsigned value, const char* const* words, unsigned wordCount) {
  std::string text = std::to_string(value);
  if (value == 0xFF) return text + " (keep)";
  if (value < wordCount && words[value]) return text + " (" + words[value] + ")";
  return text;
}

// Prints the verdict, then the details if the library read the file, then the problems. When only
// a part mesh fails the details still appear, so the part can be found in the list.
void PrintText(const vokcheck::CharacterCheck& c) {
  // The library's failure is tested first because it has a code to show; any other refusal is put
  // down to a part mesh.
  if (!c.libraryLoads) {
    std::printf("%s: does not load (code %d)\n", c.file.c_str(), c.libraryCode);
  } else if (!c.ViewerLoads()) {
    std::printf("%s: does not load: a part mesh fails, and the viewer then refuses the character\n", c.file.c_str());
  } else {
    std::printf("%s: loads\n", c.file.c_str());
  }
  if (c.libraryLoads) {
    static const char* const kCull[] = {"none", "clockwise", "counter-clockwise"};
    static const char* const kHanded[] = {"left-handed", "right-handed"};
    // The strings FlagText returns live until the whole printf call ends, so their c_str()
    // pointers stay valid in it. The extra flag has no table, so 255 is the one value that gets a
    // word.
    std::printf("flags: cull-mode %s, right-handed %s, extra-flag %s\n", FlagText(c.cullMode, kCull, 3).c_str(),
                FlagText(c.rightHanded, kHanded, 2).c_str(), FlagText(c.extraFlag, nullptr, 0).c_str());
    std::printf("parts: %zu\n", c.parts.size());
    for (size_t p = 0; p < c.parts.size(); ++p) {
      const vokcheck::PartCheck& part = c.parts[p];
      // MISSING means the part is not present, BROKEN that it is present but did not load.
      std::printf("  %3zu  %-28s %s\n", p, part.path.c_str(),
                  !part.present ? "MISSING"
                  : part.loaded ? "present"
                                : "BROKEN");
      if (!part.loaded) continue;
      std::printf("       mesh fvf 0x%03x, %u vertices, %u faces, %zu materials%s\n", part.fileFvf, part.vertices,
                  part.faces, part.materials.size(),
                  part.fileFvf == 0x112 ? "" : " (the viewer converts it to 0x112 and computes its normals)");
      for (size_t m = 0; m < part.materials.size(); ++m) {
        const vokcheck::MaterialCheck& mat = part.materials[m];
        std::printf("       material %zu: diffuse %g %g %g %g", m, mat.diffuse[0], mat.diffuse[1], mat.diffuse[2],
                    mat.diffuse[3]);
        // A material without a texture ends after its diffuse colour. The texture is shown by the
        // path looked up, not by the name the material gives.
        if (mat.texture) {
          const vokcheck::TextureCheck& t = *mat.texture;
          if (t.loaded)
            std::printf(", texture %s (%ux%u)", t.lookedUp.c_str(), t.width, t.height);
          else
            std::printf(", texture %s NOT LOADED", t.lookedUp.c_str());
        }
        std::printf("\n");
      }
    }
    std::printf("motions: %zu\n", c.motions.size());
    for (size_t m = 0; m < c.motions.size(); ++m) {
      const vokcheck::MotionCheck& motion = c.motions[m];
      std::printf("  %3zu  \"%s\"  %u frames, %u to %u keys per frame\n", m, motion.name.c_str(), motion.frames,
                  motion.fewestKeys, motion.mostKeys);
    }
    if (c.screen) {
      const vokcheck::ScreenBox& b = *c.screen;
      // Height and width are computed before rounding, so they can differ by a pixel from the
      // printed corners: top 100.4 and bottom 300.6 print as 100 and 301, but the height as 200.
      std::printf(
          "on screen: \"%s\" from (%.0f, %.0f) to (%.0f, %.0f), about %.0f px tall and %.0f px wide in the "
          "%dx%d window\n",
          b.motion.c_str(), b.left, b.top, b.right, b.bottom, b.bottom - b.top, b.right - b.left,
          vokcheck::kWindowWidth, vokcheck::kWindowHeight);
    }
  }
  // Printed in each case, even with a count of 0 or when the library could not read the file.
  std::printf("problems: %zu\n", c.problems.size());
  for (const vokcheck::Problem& p : c.problems)
    std::printf("  %s: %s\n", p.error ? "error" : "warning", p.message.c_str());
}

// Writes the object piece by piece on a single line, so a bracket opened in one printf is closed
// in a later one, and a branch that leaves early must close what it opened. exitCode comes from
// main so that the "exit" value matches the process's own.
void PrintJson(const vokcheck::CharacterCheck& c, int exitCode) {
  std::printf("{\"file\": %s, \"loads\": %s, \"libraryCode\": %d", Json(c.file).c_str(),
              c.ViewerLoads() ? "true" : "false", c.libraryCode);
  // Without a library load the keys flags, parts, motions and screen are left out, so a reader
  // must not count on them.
  if (c.libraryLoads) {
    std::printf(", \"flags\": {\"cullMode\": %u, \"rightHanded\": %u, \"extraFlag\": %u}, \"parts\": [", c.cullMode,
                c.rightHanded, c.extraFlag);
    for (size_t p = 0; p < c.parts.size(); ++p) {
      const vokcheck::PartCheck& part = c.parts[p];
      // The separator goes before each element but the first, which leaves no trailing comma.
      std::printf("%s{\"path\": %s, \"present\": %s, \"loaded\": %s", p ? ", " : "", Json(part.path).c_str(),
                  part.present ? "true" : "false", part.loaded ? "true" : "false");
      // Closes the part's object here, with a reason in place of the mesh keys.
      if (!part.loaded) {
        std::printf(", \"reason\": %s}", Json(part.reason).c_str());
        continue;
      }
      std::printf(", \"fvf\": \"0x%03x\", \"vertices\": %u, \"faces\": %u, \"materials\": [", part.fileFvf,
                  part.vertices, part.faces);
      for (size_t m = 0; m < part.materials.size(); ++m) {
        const vokcheck::MaterialCheck& mat = part.materials[m];
        // Stops right after the "texture" key; the branches below supply the value and also close
        // the material's object.
        std::printf("%s{\"diffuse\": [%g, %g, %g, %g], \"texture\": ", m ? ", " : "", mat.diffuse[0], mat.diffuse[1],
                    mat.diffuse[2], mat.diffuse[3]);
        if (!mat.texture) {
          std::printf("null}");
          continue;
        }
        const vokcheck::TextureCheck& t = *mat.texture;
        std::printf("{\"name\": %s, \"lookedUp\": %s, \"found\": %s, \"loaded\": %s", Json(t.name).c_str(),
                    Json(t.lookedUp).c_str(), t.found ? "true" : "false", t.loaded ? "true" : "false");
        // Both endings write two braces, one for the texture and one for the material around it.
        if (t.loaded)
          std::printf(", \"width\": %u, \"height\": %u}}", t.width, t.height);
        else
          std::printf(", \"reason\": %s}}", Json(t.reason).c_str());
      }
      std::printf("]}");
    }
    std::printf("], \"motions\": [");
    for (size_t m = 0; m < c.motions.size(); ++m) {
      const vokcheck::MotionCheck& motion = c.motions[m];
      std::printf("%s{\"name\": %s, \"frames\": %u, \"fewestKeys\": %u, \"mostKeys\": %u}", m ? ", " : "",
                  Json(motion.name).c_str(), motion.frames, motion.fewestKeys, motion.mostKeys);
    }
    std::printf("]");
    if (c.screen) {
      const vokcheck::ScreenBox& b = *c.screen;
      std::printf(
          ", \"screen\": {\"window\": [%d, %d], \"motion\": %s, \"box\": [%.1f, %.1f, %.1f, %.1f], "
          "\"pixelsTall\": %.1f, \"pixelsWide\": %.1f}",
          vokcheck::kWindowWidth, vokcheck::kWindowHeight, Json(b.motion).c_str(), b.left, b.top, b.right, b.bottom,
          b.bottom - b.top, b.right - b.left);
    }
  }
  std::printf(", \"problems\": [");
  for (size_t i = 0; i < c.problems.size(); ++i) {
    const vokcheck::Problem& p = c.problems[i];
    // Unlike the message, the kind is written without escaping, so it must not contain quotes,
    // backslashes or control bytes.
    std::printf("%s{\"level\": \"%s\", \"kind\": \"%s\"", i ? ", " : "", p.error ? "error" : "warning", p.kind.c_str());
    // A negative part means the problem has no part number, and the key is left out; 0 is a valid
    // number.
    if (p.part >= 0) std::printf(", \"part\": %d", p.part);
    std::printf(", \"message\": %s}", Json(p.message).c_str());
  }
  std::printf("], \"exit\": %d}\n", exitCode);
}

}  // namespace

int main(int argc, char** argv) {
  bool strict = false, json = false, endOfOptions = false;
  const char* file = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" counts as a file name, and after "--" so does everything, which allows a file
    // called -x.vok.
    if (!endOfOptions && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--strict") == 0) {
        strict = true;
      } else if (std::strcmp(arg, "--json") == 0) {
        json = true;
      } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        // Help and version end the program at once, so later arguments are not looked at, while a
        // bad argument before them has already returned 2.
        std::fputs(kHelp, stdout);
        return 0;
      } else if (std::strcmp(arg, "--version") == 0) {
        std::printf("vokcheck %s\n", VOK_VERSION);
        return 0;
      } else if (std::strcmp(arg, "--") == 0) {
        endOfOptions = true;
      } else {
        return UsageError(std::string("unknown option '") + arg + "'");
      }
    } else if (file) {
      return UsageError(std::string("one character file only, not also '") + arg + "'");
    } else {
      file = arg;
    }
  }
  if (!file) return UsageError("no character file given");

  const vokcheck::CharacterCheck check = vokcheck::CheckCharacter(file);
  // Failure to load comes first: it gives 1 even with --strict. Warnings give 3 with --strict and
  // 0 without it.
  const int exitCode = !check.ViewerLoads() ? 1 : strict && check.HasWarnings() ? 3 : 0;
  if (json)
    PrintJson(check, exitCode);
  else
    PrintText(check);
  return exitCode;
}
