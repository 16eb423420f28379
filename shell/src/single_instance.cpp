/*
 * Lets the first launch of an application serve the later ones of the same user.
 * InstanceGuard::acquire takes a file lock; the winner listens on a Unix socket, and a loser sends
 * its directory and arguments there and waits for an acknowledgement. The lock alone decides who
 * is first, so the socket file may be removed and bound again only while holding it. Both sides
 * check the user of their peer.
 */
#include "orvane/shell/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace orvane::shell {

namespace {

constexpr std::string_view kHeader = "orvane-hand-over 1\n";

std::runtime_error systemError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

bool fillAddress(const std::filesystem::path& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // The terminating NUL must fit too. A longer path is refused, since a shortened one would name
  // another socket.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

bool sameUserPeer(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process.
    ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Hands the message over; true once the holder acknowledged it.
bool tryHandOver(const std::filesystem::path& socketPath, const std::string& message) {
  sockaddr_un address;
  if (!fillAddress(socketPath, address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  // Five seconds per blocking call, so a holder that accepts but stays silent fails the attempt
  // instead of hanging this launch.
  timeval timeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  // The peer is checked before a byte is sent. Shutting down the write side afterwards gives it an
  // end of input, which marks the end of the message.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && sameUserPeer(fd) &&
      writeAll(fd, message)) {
    ::shutdown(fd, SHUT_WR);
    char answer[8];
    ssize_t n = ::recv(fd, answer, sizeof answer, 0);
    ok = n >= 0 && std::string_view(answer, static_cast<size_t>(n)) == kHandOverAck;
  }
  ::close(fd);
  return ok;
}

}  // namespace

// Each field ends with a NUL, so a field must not contain one; spaces, newlines and empty
// arguments survive.
std::string encodeHandOver(const HandOver& handOver) {
  std::string out(kHeader);
  out.append(handOver.workingDirectory).push_back('\0');
  for (const std::string& argument : handOver.arguments) out.append(argument).push_back('\0');
  return out;
}

std::optional<HandOver> decodeHandOver(std::string_view message) {
  if (message.size() > kMaxHandOverBytes || !message.starts_with(kHeader)) return std::nullopt;
  message.remove_prefix(kHeader.size());
  // A final NUL proves the last field complete and guarantees that find below has a hit: "/d\0p\0"
  // gives two fields, "/d\0p" is refused.
  if (message.empty() || message.back() != '\0') return std::nullopt;
  std::vector<std::string> fields;
  while (!message.empty()) {
    size_t end = message.find('\0');
    fields.emplace_back(message.substr(0, end));
    message.remove_prefix(end + 1);
  }
  if (fields.size() < 2) return std::nullopt;  // a directory and at least the program path
  HandOver handOver{std::move(fields.front()), {}};
  handOver.arguments.assign(std::make_move_iterator(fields.begin() + 1), std::make_move_iterator(fields.end()));
  return handOver;
}

std::filesystem::path runtimeDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
    return runtime;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::filesystem::path dir = std::filesystem::path(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") /
                              ("orvane-runtime-" + std::to_string(getuid()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) throw systemError("cannot create " + dir.string());
  struct stat info {};
  // lstat does not follow links, so a symbolic link under this name fails the directory test. An
  // entry that already existed is accepted above, which makes the owner and mode checks necessary.
  if (::lstat(dir.c_str(), &info) != 0) throw systemError("cannot inspect " + dir.string());
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
    throw std::runtime_error(dir.string() + " is not a private directory of this user");
  }
  return dir;
}

InstanceGuard InstanceGuard::acquire(const std::filesystem::path& directory, std::string_view applicationId,
                                     const HandOver& handOver) {
  InstanceGuard guard;
  std::filesystem::path lockPath = directory / (std::string(applicationId) + ".lock");
  guard.socketPath_ = directory / (std::string(applicationId) + ".socket");
  guard.lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (guard.lockFd_ < 0) throw systemError("cannot open " + lockPath.string());

  const std::string message = encodeHandOver(handOver);
  // The holder may be between taking the lock and listening: try for a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (true) {
    // Retried each round, because the holder may exit while this launch waits. The deadline is
    // looked at only between attempts, so one slow hand-over can run past it.
    if (::flock(guard.lockFd_, LOCK_EX | LOCK_NB) == 0) {
      // Ours: a socket left by a process that died is stale.
      ::unlink(guard.socketPath_.c_str());
      sockaddr_un address;
      if (!fillAddress(guard.socketPath_, address)) throw std::runtime_error("runtime directory path too long");
      int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      if (fd < 0) throw systemError("cannot create the instance socket");
      // bind creates the socket file with the umask applied, so it is closed to other users from
      // the start. The mask is process-wide and is put back at once.
      mode_t old = ::umask(077);
      int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      ::umask(old);
      if (bound != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        throw systemError("cannot listen on " + guard.socketPath_.string());
      }
      guard.listenFd_ = fd;
      guard.outcome_ = Outcome::Primary;
      return guard;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) throw systemError("cannot lock " + lockPath.string());
    if (tryHandOver(guard.socketPath_, message)) {
      guard.outcome_ = Outcome::HandedOver;
      return guard;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::close(guard.lockFd_);
  guard.lockFd_ = -1;
  guard.outcome_ = Outcome::Unguarded;
  return guard;
}

InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : outcome_(other.outcome_), lockFd_(other.lockFd_), listenFd_(other.listenFd_),
      socketPath_(std::move(other.socketPath_)) {
  // The emptied source then neither removes the socket file nor closes the descriptors now owned
  // here.
  other.lockFd_ = other.listenFd_ = -1;
}

InstanceGuard::~InstanceGuard() {
  // The socket file goes before the lock is released; in the other order the next holder's new
  // socket could be deleted.
  if (listenFd_ >= 0) {
    ::unlink(socketPath_.c_str());
    ::close(listenFd_);
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

// Returns -1 both when no connection is waiting and when the peer is another user. The caller owns
// the descriptor, which is non-blocking.
int acceptSameUser(int listenFd) {
  int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return -1;
  if (!sameUserPeer(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace orvane::shell
