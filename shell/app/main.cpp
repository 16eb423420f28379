// orvane-desktop: the window around the embedded site.
//
//   orvane-desktop [FILE…]            the window; files go to the pages as the opened-files event
//   orvane-desktop --self-test [PAGE…] loads each page, prints one JSON line per page, exit 0 if all passed
//   orvane-desktop --automation [FILE…] the same window, driven by WebKitWebDriver
//   --account-origin ORIGIN             the account API (default: the build setting), with any of the above
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "orvane/shell/asset_store.h"
#include <orvane/settings.h>
#include "orvane/shell/identity.h"
#include "orvane/site/page_contract.h"
#include "orvane/shell/single_instance.h"
#include "shell_app.h"

namespace {

using namespace orvane::shell;

[[noreturn]] void fatal(const std::string& description, int status = 1) {
  std::fprintf(stderr, "%.*s : %s\n", static_cast<int>(kFatalPrefix.size()), kFatalPrefix.data(), description.c_str());
  std::exit(status);
}

struct ContextJob {
  std::string accountOrigin;
  Context context;
  std::string error;
  bool ok = false;
};

void* buildContextThread(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  try {
    job->context = buildContext(linkedStore(), job->accountOrigin);
    job->ok = true;
  } catch (const std::exception& error) {
    job->error = error.what();
  }
  return nullptr;
}

// The generated context is built on a thread with an 8 MiB stack, as the
// whole start-up waits for it.
Context buildContextOn8MiBStack(const std::string& accountOrigin) {
  ContextJob job;
  job.accountOrigin = accountOrigin;
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, 8u << 20) != 0 ||
      pthread_create(&thread, &attributes, buildContextThread, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (!job.ok) fatal(job.error, 101);
  return std::move(job.context);
}

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  Options options;
  options.arguments = arguments;
  std::string accountOrigin = orvane::settings::kAccountOrigin;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--automation") options.automation = true;
    if (arguments[i] == "--account-origin") {
      if (i + 1 >= arguments.size() || !orvane::site::isAccountOrigin(arguments[i + 1])) {
        fatal("--account-origin needs an origin: http or https, a host and an optional port, nothing else", 2);
      }
      accountOrigin = arguments[++i];
    }
    if (arguments[i] == "--self-test") {
      options.selfTest = true;
      for (size_t k = i + 1; k < arguments.size() && !arguments[k].starts_with("-"); ++k) {
        options.selfTestPages.push_back(arguments[k]);
      }
    }
  }
  try {
    Context context = buildContextOn8MiBStack(accountOrigin);
    if (options.selfTest) {
      // A check of the build: no guard, no persistent data, nothing forwarded.
      return runShell(context, options, nullptr);
    }
    InstanceGuard guard = InstanceGuard::acquire(runtimeDirectory(), kApplicationId,
                                                 HandOver{currentDirectory(), arguments});
    if (guard.outcome() == InstanceGuard::Outcome::HandedOver) return 0;
    return runShell(context, options, &guard);
  } catch (const std::exception& error) {
    fatal(error.what());
  }
}
