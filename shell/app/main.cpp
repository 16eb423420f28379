// orvane-desktop: the window around the embedded site. Its command line is
// described by kHelp below (also the source of its manual page).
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

// What --help prints; the package's manual page is generated from it.
constexpr char kHelp[] =
    "usage: orvane-desktop [OPTION...] [FILE...]\n"
    "\n"
    "Orvane: 151 offline tools in one window (PDF, images, office files, invoices, finance, statistics, 3D\n"
    "printing, sewing patterns, music, text and developer tools), in six languages. Files never leave\n"
    "this machine.\n"
    "\n"
    "The files named on the command line are handed to the pages, which offer them to the tools. When\n"
    "Orvane is already running for this user, a new launch hands its files to the running window and\n"
    "exits.\n"
    "\n"
    "Options:\n"
    "  --self-test [PAGE...]    load each page (default: the home page and the VAT calculator), print one\n"
    "                           JSON line per page and exit with status 0 when every page passed\n"
    "  --automation             open the window for WebKitWebDriver\n"
    "  --account-origin ORIGIN  the account service's origin (http or https, a host, an optional port)\n"
    "  --help                   print this help and exit\n"
    "  --version                print the version and exit\n"
    "\n"
    "Pages keep their data under $XDG_DATA_HOME/orvane and $XDG_CACHE_HOME/orvane.\n";

// Ends the process through std::exit, so destructors of the callers' locals do not run. The prefix
// is printed with an explicit length because a string_view need not end in a NUL. Status 1 is the
// general failure; callers pass 2 for a bad option value and 101 for a failed context build.
[[noreturn]] void fatal(const std::string& description, int status = 1) {
  std::fprintf(stderr, "%.*s : %s\n", static_cast<int>(kFatalPrefix.size()), kFatalPrefix.data(), description.c_str());
  std::exit(status);
}

// Lives on the starting thread's stack and is filled by the worker. The starter reads it only
// after pthread_join, so it needs no lock.
struct ContextJob {
  std::string accountOrigin;
  Context context;
  std::string error;
  bool ok = false;
};

// An exception leaving a thread's start function would terminate the process, so its text is
// stored in the job and reported by the starter after the join.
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
  // 8u << 20 is 8,388,608 bytes. The calls run in this order and the first failure stops the
  // chain, so no thread starts with a default stack.
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, 8u << 20) != 0 ||
      pthread_create(&thread, &attributes, buildContextThread, &job) != 0) {
    fatal("unable to create thread with 8MiB stack");
  }
  pthread_attr_destroy(&attributes);
  pthread_join(thread, nullptr);
  if (!job.ok) fatal(job.error, 101);
  // A member of a local is not moved implicitly on return; without std::move the whole context
  // would be copied.
  return std::move(job.context);
}

// Doubles the buffer from 4096 bytes while getcwd reports ERANGE. A 1 MiB buffer may still double
// once, so 2 MiB is the last size tried. Any other error gives an empty string.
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
  // Answered before anything needs a display or the store.
  for (size_t i = 1; i < arguments.size(); ++i) {
    // This pass covers the whole command line before options are read, so --help also answers when
    // another option is invalid.
    if (arguments[i] == "--help") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (arguments[i] == "--version") {
      std::printf("%s %s\n", kProgramName.data(), kVersion.data());
      return 0;
    }
  }
  Options options;
  // The program name stays in front: runShell takes the first element as the name it gives to GTK.
  options.arguments = arguments;
  std::string accountOrigin = orvane::settings::kAccountOrigin;
  for (size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == "--automation") options.automation = true;
    if (arguments[i] == "--account-origin") {
      if (i + 1 >= arguments.size() || !orvane::site::isAccountOrigin(arguments[i + 1])) {
        fatal("--account-origin needs an origin: http or https, a host and an optional port, nothing else", 2);
      }
      // Steps over the value so that it is not examined as an option. When the option is repeated,
      // the last origin wins.
      accountOrigin = arguments[++i];
    }
    if (arguments[i] == "--self-test") {
      options.selfTest = true;
      // Pages run up to the next argument that starts with a dash: "--self-test a b --automation"
      // yields two pages, and the outer loop still sees --automation.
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
    // The running window has taken the files, so this process leaves without opening one.
    if (guard.outcome() == InstanceGuard::Outcome::HandedOver) return 0;
    return runShell(context, options, &guard);
  } catch (const std::exception& error) {
    fatal(error.what());
  }
}
