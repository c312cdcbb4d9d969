// Preloaded into the program (LD_PRELOAD), logs what its window presents to the file named by
// QUIVERTANE_FRAME_LOG, one line each (times are seconds on the monotonic clock):
//   swap TIME X      a buffer swap of the window library; X is where the playhead is drawn on
//                    window row QUIVERTANE_FRAME_ROW: the centre of the row's red, each pixel
//                    weighted by how red it is (the line is drawn smooth, so X moves by parts of
//                    a pixel); -1 when the row shows no red or no row was given
//   wait TIME SECONDS   a wait of the window library for events, with its time-out
// Lines are appended with one write each.
#define _GNU_SOURCE
#include <GL/gl.h>
#include <GLFW/glfw3.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include "append_line.h"

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int log_fd(void) {
  static int fd = -2;
  if (fd == -2) {
    const char* path = getenv("QUIVERTANE_FRAME_LOG");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  return fd;
}

static void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_line(log_fd(), format, args);
  va_end(args);
}

// The playhead's place on the row about to be shown (the back buffer, before the swap).
static double playhead_x(GLFWwindow* window) {
  const char* row_text = getenv("QUIVERTANE_FRAME_ROW");
  if (!row_text) return -1;
  static unsigned char pixels[4 * 8192];
  int width = 0, height = 0;
  glfwGetFramebufferSize(window, &width, &height);
  const int row = atoi(row_text);
  if (width <= 0 || width > 8192 || row < 0 || row >= height) return -1;
  glReadPixels(0, height - 1 - row, width, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  double sum = 0, weighted = 0;
  for (int x = 0; x < width; ++x) {
    const int red = pixels[4 * x] - pixels[4 * x + 1];  // red less green: 0 on greys and white
    if (red <= 8) continue;
    sum += red;
    weighted += (double)red * x;
  }
  return sum > 0 ? weighted / sum : -1;
}

void glfwSwapBuffers(GLFWwindow* window) {
  static void (*real)(GLFWwindow*) = NULL;
  if (!real) real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  const double x = playhead_x(window);
  log_line("swap %.6f %.3f\n", now(), x);
  if (real) real(window);
}

void glfwWaitEventsTimeout(double timeout) {
  static void (*real)(double) = NULL;
  if (!real) real = (void (*)(double))dlsym(RTLD_NEXT, "glfwWaitEventsTimeout");
  log_line("wait %.6f %.6f\n", now(), timeout);
  if (real) real(timeout);
}
