// The single-instance guard: a lock file and a Unix socket in the user's
// runtime directory, keyed on the application identifier.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::shell {

// A second launch's hand-over: its working directory and full argument list.
struct HandOver {
  std::string workingDirectory;
  std::vector<std::string> arguments;
};

// Wire form: a fixed header line, then NUL-terminated fields (directory, then
// each argument). Bounded by kMaxHandOverBytes.
inline constexpr size_t kMaxHandOverBytes = 1 << 20;
std::string encodeHandOver(const HandOver& handOver);
std::optional<HandOver> decodeHandOver(std::string_view message);

// $XDG_RUNTIME_DIR when set, else a private 0700 directory of the user under
// the temporary directory (checked: owned by the user, not a link, mode 0700).
std::filesystem::path runtimeDirectory();

class InstanceGuard {
 public:
  enum class Outcome {
    Primary,     // guard taken; listenFd() accepts hand-overs
    HandedOver,  // another process holds it and took our arguments
    Unguarded,   // held, but nobody answered: start without a guard
  };

  // Takes the guard for `applicationId` in `directory`, or hands `handOver`
  // to the process that holds it.
  static InstanceGuard acquire(const std::filesystem::path& directory, std::string_view applicationId,
                               const HandOver& handOver);

  InstanceGuard(InstanceGuard&& other) noexcept;
  InstanceGuard& operator=(InstanceGuard&&) = delete;
  ~InstanceGuard();

  Outcome outcome() const { return outcome_; }
  int listenFd() const { return listenFd_; }

 private:
  InstanceGuard() = default;
  Outcome outcome_ = Outcome::Unguarded;
  int lockFd_ = -1;
  int listenFd_ = -1;
  std::filesystem::path socketPath_;
};

// Accepts one pending connection on the guard's socket if its peer is the same
// user (others are closed at once). Returns the connected fd (non-blocking) or -1.
int acceptSameUser(int listenFd);

// The answer the primary writes once it forwarded a hand-over.
inline constexpr std::string_view kHandOverAck = "ok\n";

}  // namespace orvane::shell
