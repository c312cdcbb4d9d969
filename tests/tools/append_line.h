// Shared by the preloaded logging libraries: one formatted line appended to a file with one
// write, so that threads writing at once do not mix their lines.
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

static void append_line(int fd, const char* format, va_list args) {
  if (fd < 0) return;
  char line[512];
  int length = vsnprintf(line, sizeof line, format, args);
  if (length <= 0) return;
  if (length >= (int)sizeof line) length = (int)sizeof line - 1;
  ssize_t written = write(fd, line, (size_t)length);
  (void)written;
}
