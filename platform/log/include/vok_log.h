/* vok_log.h - diagnostic channels of the platform stand-ins and the
 * character library.
 *
 * Off by default. VOK_LOG names the channels to write, comma-separated
 * ("d3dx,file", or "all"); VOK_LOG_FILE, when set, is the file the lines are
 * appended to instead of standard error. Each component reads them on its
 * first use. A line is "[channel] text", written with one write() so that
 * lines from several threads or components never interleave. */
#ifndef VOK_LOG_H
#define VOK_LOG_H

#ifdef __cplusplus
extern "C" {
#endif

/* The channels: file (files opened and how their names resolved), dazive
 * (character loads), d3dx (mesh and texture loads), d3d8 (devices), win32
 * (windows and message boxes). */
#define VOK_LOG_CHANNELS "file,dazive,d3dx,d3d8,win32"

/* Nonzero when the channel is on. */
int VokLog_Enabled(const char* channel);

/* One line on the channel, printf-style, when it is on. errno is kept. */
#if defined(_WIN32)
/* mingw-w64's C++ runtime formats with its own C99 printf, not msvcrt's. */
#define VOK_LOG_PRINTF __attribute__((format(gnu_printf, 2, 3)))
#else
#define VOK_LOG_PRINTF __attribute__((format(printf, 2, 3)))
#endif
void VokLog(const char* channel, const char* format, ...) VOK_LOG_PRINTF;

/* Nonzero when `list` is a valid VOK_LOG value; otherwise zero with the first
 * unknown name copied into `bad` (at most size-1 bytes). */
int VokLog_CheckList(const char* list, char* bad, unsigned size);

/* Reads VOK_LOG and VOK_LOG_FILE again (after the launcher set them). */
void VokLog_Reconfigure(void);

#ifdef __cplusplus
}
#endif

#endif /* VOK_LOG_H */
