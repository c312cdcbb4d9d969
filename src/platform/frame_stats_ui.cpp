/*
 * When the environment variable QUIVERTANE_FRAME_STATS names a file, FrameStats appends one text
 * line per presented frame to it, and otherwise from_environment returns null and nothing is
 * measured. Each line holds the monotonic time, the samples an OpenGL occlusion query counted over
 * the frame's draws, the framebuffer's pixel count and the calling thread's minor page faults
 * since the previous line. A frame must call draws_begin, then draws_end, then presented, all on
 * the thread with the current OpenGL context.
 */
#include "platform/frame_stats.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <GL/gl.h>
#include <GL/glext.h>

namespace quivertane {

struct FrameStats::Impl {
  int fd = -1;
  GLuint query = 0;
  PFNGLGENQUERIESPROC gen_queries = nullptr;
  PFNGLDELETEQUERIESPROC delete_queries = nullptr;
  PFNGLBEGINQUERYPROC begin_query = nullptr;
  PFNGLENDQUERYPROC end_query = nullptr;
  PFNGLGETQUERYOBJECTUIVPROC query_result = nullptr;
  // Read in draws_end with GL_QUERY_RESULT, which waits until the GPU has finished the queried
  // draws.
  GLuint samples = 0;
  long faults_before = 0;
};

namespace {

long thread_minor_faults() {
  struct rusage u {};
  // Counts the calling thread only, so the baseline and the later reading must be taken on the
  // same thread.
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

template <class F>
F gl_function(const char* name) {
  // Needs a current OpenGL context; a missing function comes back null.
  return reinterpret_cast<F>(glfwGetProcAddress(name));
}

}  // namespace

std::unique_ptr<FrameStats> FrameStats::from_environment() {
  const char* path = std::getenv("QUIVERTANE_FRAME_STATS");
  // An unset or empty variable turns measuring off.
  if (!path || !*path) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->gen_queries = gl_function<PFNGLGENQUERIESPROC>("glGenQueries");
  impl->delete_queries = gl_function<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
  impl->begin_query = gl_function<PFNGLBEGINQUERYPROC>("glBeginQuery");
  impl->end_query = gl_function<PFNGLENDQUERYPROC>("glEndQuery");
  impl->query_result = gl_function<PFNGLGETQUERYOBJECTUIVPROC>("glGetQueryObjectuiv");
  // Checked before the file is opened or a query is made, so failing here leaves nothing to
  // release.
  if (!impl->gen_queries || !impl->delete_queries || !impl->begin_query || !impl->end_query || !impl->query_result)
    return nullptr;
  impl->fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (impl->fd < 0) return nullptr;
  impl->gen_queries(1, &impl->query);
  impl->faults_before = thread_minor_faults();
  return std::unique_ptr<FrameStats>(new FrameStats(std::move(impl)));
}

FrameStats::FrameStats(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

FrameStats::~FrameStats() {
  impl_->delete_queries(1, &impl_->query);
  close(impl_->fd);
}

void FrameStats::draws_begin() { impl_->begin_query(GL_SAMPLES_PASSED, impl_->query); }

void FrameStats::draws_end() {
  impl_->end_query(GL_SAMPLES_PASSED);
  impl_->query_result(impl_->query, GL_QUERY_RESULT, &impl_->samples);
}

void FrameStats::presented(int framebuffer_width, int framebuffer_height) {
  const long faults = thread_minor_faults();
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  char line[128];
  // With tv_nsec = 345678, dividing by 1000 gives 345 and %06ld prints 12.000345. The width times
  // height product is taken in long long so that large framebuffers cannot overflow int.
  const int n = std::snprintf(line, sizeof line, "frame %lld.%06ld %u %lld %ld\n", static_cast<long long>(t.tv_sec),
                              t.tv_nsec / 1000, impl_->samples,
                              static_cast<long long>(framebuffer_width) * framebuffer_height,
                              faults - impl_->faults_before);
  // One write a line: a reader never sees half of one. A line that cannot be written is lost.
  if (n > 0 && write(impl_->fd, line, static_cast<size_t>(n)) < 0) {
  }
  // The line's own cost is not the next frame's.
  impl_->faults_before = thread_minor_faults();
}

}  // namespace quivertane
