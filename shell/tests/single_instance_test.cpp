/*
 * Checks the hand-over message format, the guard and the fallback directory. First and second
 * launch mostly run in one process: flock ties a lock to each open of the file, so two guards
 * conflict there as two programs would. serveOne plays the running shell, and the test of a dead
 * holder uses a forked child.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <poll.h>
#include <thread>

#include "orvane/shell/single_instance.h"

namespace orvane::shell {
namespace {

namespace fs = std::filesystem;

TEST(HandOverTest, RoundTripAndMalformedMessages) {
  HandOver original{"/home/u", {"/usr/bin/orvane-desktop", "a b.pdf", "", "caf\xC3\xA9\n\"x\".pdf"}};
  std::string wire = encodeHandOver(original);
  auto decoded = decodeHandOver(wire);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->workingDirectory, original.workingDirectory);
  EXPECT_EQ(decoded->arguments, original.arguments);

  const std::string header = wire.substr(0, wire.find('\n') + 1);
  // Explicit lengths keep the NUL bytes inside the literals. The cases lack a directory, an
  // argument, a final NUL or the right header.
  for (const std::string& bad : {std::string(), std::string("garbage"), header, header + std::string("/dir", 4),
                                 header + std::string("/dir\0", 5), std::string("orvane-hand-over 2\n/d\0p\0", 23),
                                 wire.substr(0, wire.size() - 1)}) {
    EXPECT_FALSE(decodeHandOver(bad)) << bad.size();
  }
  // Well formed except for its length: a directory and one argument, so only the size limit can
  // refuse it.
  std::string huge = header + std::string(kMaxHandOverBytes, 'a') + '\0' + "p" + '\0';
  EXPECT_FALSE(decodeHandOver(huge));
}

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("orvane-guard-" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Serves one hand-over on the primary's socket, as the running shell does.
  static std::string serveOne(int listenFd) {
    pollfd p{listenFd, POLLIN, 0};
    if (poll(&p, 1, 5000) != 1) return "no connection";
    int fd = acceptSameUser(listenFd);
    if (fd < 0) return "refused";
    std::string message;
    char buffer[4096];
    while (true) {
      pollfd q{fd, POLLIN, 0};
      // The accepted socket is non-blocking; without this wait read could fail at once and end the
      // loop before the message came.
      poll(&q, 1, 5000);
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      message.append(buffer, static_cast<size_t>(n));
    }
    (void)!write(fd, kHandOverAck.data(), kHandOverAck.size());
    close(fd);
    return message;
  }
  fs::path dir;
};

TEST_F(GuardTest, SecondLaunchHandsOverToTheFirst) {
  InstanceGuard first = InstanceGuard::acquire(dir, "example.orvane.desktop", {"/", {"p"}});
  ASSERT_EQ(first.outcome(), InstanceGuard::Outcome::Primary);
  std::string received;
  // acquire below blocks until the acknowledgement, so the primary has to be served from another
  // thread.
  std::thread server([&] { received = serveOne(first.listenFd()); });
  HandOver second{"/elsewhere", {"p", "x.pdf"}};
  InstanceGuard other = InstanceGuard::acquire(dir, "example.orvane.desktop", second);
  server.join();
  EXPECT_EQ(other.outcome(), InstanceGuard::Outcome::HandedOver);
  EXPECT_EQ(received, encodeHandOver(second));
  // Another identifier is another guard.
  EXPECT_EQ(InstanceGuard::acquire(dir, "example.other.desktop", second).outcome(), InstanceGuard::Outcome::Primary);
}

TEST_F(GuardTest, StaleSocketOfADeadProcessDoesNotBlock) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstanceGuard guard = InstanceGuard::acquire(dir, "app.desktop", {"/", {"p"}});
    // _exit skips destructors, so the socket file stays, while the kernel drops the lock with the
    // process.
    _exit(guard.outcome() == InstanceGuard::Outcome::Primary ? 0 : 1);  // dies without cleaning up
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fs::exists(dir / "app.desktop.socket"));
  InstanceGuard next = InstanceGuard::acquire(dir, "app.desktop", {"/", {"p"}});
  EXPECT_EQ(next.outcome(), InstanceGuard::Outcome::Primary);
}

TEST_F(GuardTest, HeldButSilentGuardStartsUnguarded) {
  InstanceGuard first = InstanceGuard::acquire(dir, "app.desktop", {"/", {"p"}});
  ASSERT_EQ(first.outcome(), InstanceGuard::Outcome::Primary);
  fs::remove(dir / "app.desktop.socket");  // the holder's channel is gone
  // The lock is still held and no connection succeeds, so this call retries until its 1.5 second
  // deadline before giving up.
  InstanceGuard second = InstanceGuard::acquire(dir, "app.desktop", {"/", {"p"}});
  EXPECT_EQ(second.outcome(), InstanceGuard::Outcome::Unguarded);
}

TEST(RuntimeDirectoryTest, PrivateFallbackWhenUnset) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // Copied because changing the environment may invalidate the pointer, which is later compared
  // with null only.
  std::string keep = saved != nullptr ? saved : "";
  unsetenv("XDG_RUNTIME_DIR");
  fs::path dir = runtimeDirectory();
  auto perms = fs::status(dir).permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", "/run/user/test", 1);
  // An absolute value is returned as given, so this directory need not exist.
  EXPECT_EQ(runtimeDirectory(), fs::path("/run/user/test"));
  if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace orvane::shell
