// The probe's driver: `msgprobe OUT.log` runs the script and writes the log,
// one line per entry.
#include "msgprobe.h"

#include <stdio.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR cmdLine, int) {
  std::vector<std::string> log;
  bool ok = conformance::RunMessageProbe(log);
  FILE* f = fopen(cmdLine && *cmdLine ? cmdLine : "msgprobe.log", "wb");
  if (!f) return 1;
  for (const std::string& line : log) fprintf(f, "%s\n", line.c_str());
  fclose(f);
  return ok ? 0 : 1;
}
