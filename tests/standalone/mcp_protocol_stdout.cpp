// Reserving standard output changes the process's descriptors, so it runs in a process of its own.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "mcp/stdio_server.h"

namespace quivertane {
namespace {

std::string drain(int fd) {
  fcntl(fd, F_SETFL, O_NONBLOCK);
  std::string s;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

TEST(ProtocolStdout, StrayPrintsGoToStandardErrorAndAClosedClientKillsNothing) {
  int out[2], err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  dup2(out[1], STDOUT_FILENO);
  dup2(err[1], STDERR_FILENO);
  close(out[1]);
  close(err[1]);

  reserve_protocol_stdout();
  std::printf("printf line\n");
  std::fflush(stdout);
  std::cout << "stream line" << std::endl;
  const int proto = protocol_stdout_fd();
  const bool wrote = write(proto, "{\"id\":1}\n", 9) == 9;
  const bool cloexec = (fcntl(proto, F_GETFD) & FD_CLOEXEC) != 0;
  const std::string protocol = drain(out[0]);
  // The client goes away: a reply to a closed pipe fails instead of killing the program.
  close(out[0]);
  const ssize_t after_close = write(proto, "x\n", 2);

  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  const std::string errors = drain(err[0]);
  EXPECT_TRUE(wrote);
  EXPECT_TRUE(cloexec);  // child processes (file dialogs) cannot write into the protocol
  EXPECT_EQ(protocol, "{\"id\":1}\n");
  EXPECT_EQ(errors, "printf line\nstream line\n");
  EXPECT_EQ(after_close, -1);
}

}  // namespace
}  // namespace quivertane
