// The process entry of a program written for the platform: the launcher
// owns main and calls the program's WinMain (see VokLauncher_Main).
#include <vok_platform.h>

int main(int argc, char** argv) { return VokLauncher_Main(argc, argv); }
