// Preloaded into the program (LD_PRELOAD), logs to the file named by QUIVERTANE_LOCK_LOG each
// time a stream thread ("audio-out") found a mutex held and waited for it 0.2 ms or more, one
// line each:
//   lock TIME WAITED_MS HOLDER RAN_MS QUEUED_MS
// TIME is when it got the mutex (seconds on the monotonic clock); HOLDER is the thread that held
// it ("name[tid]"), and RAN_MS and QUEUED_MS what that thread's schedstat says it did meanwhile:
// ran on a processor, or was runnable but kept off one. A holder that ran is the program's slow
// work under the lock; one kept waiting is the machine's.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include "append_line.h"

static int (*real_lock)(pthread_mutex_t*);
static int fd = -1;

__attribute__((constructor)) static void set_up(void) {
  real_lock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
  const char* path = getenv("QUIVERTANE_LOCK_LOG");
  if (path) fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// A thread's time on a processor and waiting for one, in nanoseconds; 0 when unreadable.
static void schedstat(int tid, unsigned long long* ran, unsigned long long* queued) {
  *ran = *queued = 0;
  char path[64], text[128];
  snprintf(path, sizeof path, "/proc/self/task/%d/schedstat", tid);
  int f = open(path, O_RDONLY | O_CLOEXEC);
  if (f < 0) return;
  ssize_t n = read(f, text, sizeof text - 1);
  close(f);
  if (n <= 0) return;
  text[n] = 0;
  sscanf(text, "%llu %llu", ran, queued);
}

static void log_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  append_line(fd, format, args);
  va_end(args);
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  if (!real_lock) real_lock = (int (*)(pthread_mutex_t*))dlsym(RTLD_NEXT, "pthread_mutex_lock");
  if (fd < 0 || pthread_mutex_trylock(mutex) != 0) {
    if (fd < 0) return real_lock(mutex);
  } else {
    return 0;
  }
  char name[16] = "";
  prctl(PR_GET_NAME, name);
  if (strcmp(name, "audio-out") != 0) return real_lock(mutex);
  const int holder = mutex->__data.__owner;  // glibc's record of the thread that holds it
  unsigned long long ran0, queued0, ran1, queued1;
  schedstat(holder, &ran0, &queued0);
  const double before = now();
  const int result = real_lock(mutex);
  const double after = now();
  if (after - before < 0.0002) return result;
  schedstat(holder, &ran1, &queued1);
  char holder_name[32] = "?";
  char path[64];
  snprintf(path, sizeof path, "/proc/self/task/%d/comm", holder);
  int f = open(path, O_RDONLY | O_CLOEXEC);
  if (f >= 0) {
    ssize_t n = read(f, holder_name, sizeof holder_name - 1);
    close(f);
    holder_name[n > 0 ? n - 1 : 0] = 0;  // without its newline
    if (!holder_name[0]) strcpy(holder_name, "?");
  }
  log_line("lock %.6f %.3f %s[%d] %.3f %.3f\n", after, (after - before) * 1000, holder_name, holder,
           (double)(ran1 - ran0) / 1e6, (double)(queued1 - queued0) / 1e6);
  return result;
}
