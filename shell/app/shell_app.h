// The GTK side of the shell: the window, the web view, the application
// scheme, the opened-files event, downloads, links and permissions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "orvane/shell/asset_store.h"
#include "orvane/shell/policy.h"
#include "orvane/shell/single_instance.h"

namespace orvane::shell {

// Built once at start-up (on its own thread) and read-only afterwards.
struct Context {
  const StoreTable* store = nullptr;
  std::string accountOrigin;  // the account API: in connect-src and in the account page
  Policy policy;
  std::string basePolicy;  // without nonces: for non-page responses (workers obey it too)
};
Context buildContext(const StoreTable& store, std::string_view accountOrigin);

struct Options {
  std::vector<std::string> arguments;  // the process's own, program path first
  bool automation = false;
  bool selfTest = false;
  std::vector<std::string> selfTestPages;
};

// Runs the window until it is closed; returns the exit status.
int runShell(const Context& context, const Options& options, InstanceGuard* guard);

}  // namespace orvane::shell
