// orvane-cli zip create|list|extract: archives from the command line.
// Extraction never writes outside the target directory: names that are
// absolute or climb with "..", and paths through symbolic links, are refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <utility>

#include "commands.h"
#include "orvane/common/zip.h"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

// Failures are thrown, not returned, so the actions below can use the result directly.
Bytes readWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The name an archive entry gets for a path given on the command line.
std::string entryName(const fs::path& path) {
  // The path is normalised as text, without looking at the disk: "a/../b.txt" becomes b.txt, while
  // "a/../../b.txt" becomes ../b.txt and is refused below. An absolute path only loses its leading
  // slashes.
  std::string name = path.lexically_normal().generic_string();
  while (name.starts_with("/")) name.erase(0, 1);
  if (name.empty() || name == "." || name.starts_with("../") || name == "..") {
    throw std::runtime_error("'" + path.string() + "' is outside the current directory: give a relative path");
  }
  return name;
}

// The components of a safe relative entry name, or an empty list.
std::vector<std::string> safeComponents(std::string name) {
  // Backslashes count as separators, so that "..\evil.txt" is seen as ".." and a file name, not as
  // one odd name.
  std::replace(name.begin(), name.end(), '\\', '/');
  // Refuses an absolute name, and one such as "C:/evil.txt" whose second character is a colon.
  if (name.empty() || name[0] == '/' || (name.size() > 1 && name[1] == ':')) return {};
  std::vector<std::string> parts;
  size_t at = 0;
  // After the last part, at is one past the size, which ends the loop: in "a/b" it goes 0, 2, 4.
  while (at <= name.size()) {
    size_t slash = name.find('/', at);
    if (slash == std::string::npos) slash = name.size();
    std::string part = name.substr(at, slash - at);
    // Refused wherever it stands, even in "a/../b", which would stay inside. Empty parts and "."
    // are merely dropped, so "a//./b" gives a and b.
    if (part == "..") return {};
    if (!part.empty() && part != ".") parts.push_back(part);
    at = slash + 1;
  }
  return parts;
}

// Owns one file descriptor and closes it when destroyed, also when an exception passes. It can be
// moved but not copied, since two owners would close the same number twice; -1 means that it holds
// none.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    // The old descriptor goes to other, whose destructor closes it. In writeInside, assigning a
    // temporary thus closes the folder just left.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Writes `data` at DIR/parts…, creating folders, never following a link.
void writeInside(int root, const std::vector<std::string>& parts, const Bytes& data) {
  // A duplicate, because dir closes what it holds as it moves down, while root must stay open for
  // the next entry.
  Fd dir(::dup(root));
  // Goes through all the parts but the last: for a, b, c.txt it enters a, then b, and leaves c.txt
  // to be opened as the file.
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    // A folder that is already there is fine. The name may also belong to a file or a link, which
    // the opening below refuses.
    if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      throw std::runtime_error(std::string("cannot create folder ") + parts[i] + ": " + std::strerror(errno));
    }
    // Each part is opened relative to the folder already held. O_NOFOLLOW concerns only the last
    // component of a path, so opening a whole path at once would still follow links in the middle.
    int next = ::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) throw std::runtime_error("'" + parts[i] + "' is not a plain folder (a link?)");
    dir = Fd(next);
  }
  // An existing file is emptied and replaced. parts must hold at least one name here, which
  // extract checks beforehand.
  int fd = ::openat(dir.get(), parts.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write '" + parts.back() + "': " + std::strerror(errno));
  Fd file(fd);
  size_t done = 0;
  while (done < data.size()) {
    // write may take fewer bytes than it is given, so the loop continues from done. Empty data
    // skips the loop and leaves an empty file.
    ssize_t n = ::write(file.get(), data.data() + done, data.size() - done);
    if (n <= 0) throw std::runtime_error(std::string("write failed: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

// args[0] is the archive and the rest are inputs, because zipCommand has already removed the word
// "create".
int create(Args args, std::ostream& err) {
  std::vector<std::pair<std::string, Bytes>> files;
  for (size_t i = 1; i < args.size(); ++i) {
    fs::path path(args[i]);
    if (fs::is_directory(path)) {
      std::vector<fs::path> inside;
      for (const auto& e : fs::recursive_directory_iterator(path)) {
        // Only regular files are kept, so an empty folder leaves no trace in the archive.
        if (e.is_regular_file()) inside.push_back(e.path());
      }
      // The order of a directory walk is unspecified. Sorting gives the same entry order on each
      // run.
      std::sort(inside.begin(), inside.end());
      for (const auto& p : inside) files.emplace_back(entryName(p), readWhole(p));
    } else {
      files.emplace_back(entryName(path), readWhole(path));
    }
  }
  std::vector<ZipInput> entries;
  for (const auto& [name, data] : files) entries.push_back({name, data});
  Bytes zip = makeZip(entries);
  // The archive is opened only now, so an input that cannot be read throws before an existing file
  // of that name is emptied.
  std::ofstream out(args[0], std::ios::binary);
  out.write(reinterpret_cast<const char*>(zip.data()), static_cast<std::streamsize>(zip.size()));
  // flush sends the buffered bytes out, so that an error in writing them is seen before success is
  // reported. A failed open ends here too.
  if (!out.flush()) {
    err << "orvane-cli zip: cannot write " << args[0] << '\n';
    return kFailed;
  }
  return kOk;
}

int list(const std::string& path, std::ostream& out) {
  Bytes archive = readWhole(path);
  ZipReader reader(archive);
  for (const ZipEntry& e : reader.entries()) {
    out << e.size << '\t' << e.compressedSize << '\t' << (e.method == 8 ? "deflate" : e.method == 0 ? "stored" : "other")
        << '\t' << e.name << '\n';
  }
  return kOk;
}

int extract(const std::string& path, const std::string& target, std::ostream& err) {
  Bytes archive = readWhole(path);
  ZipReader reader(archive);
  // Every name is checked before anything is written.
  std::vector<std::vector<std::string>> parts;
  for (const ZipEntry& e : reader.entries()) {
    parts.push_back(safeComponents(e.name));
    if (parts.back().empty()) {
      err << "orvane-cli zip: refused entry '" << e.name << "': it would be written outside " << target << '\n';
      return kFailed;
    }
  }
  // Comes after the check of all the names, so a refused archive does not even create the folder.
  fs::create_directories(target);
  int rootFd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd < 0) throw std::runtime_error("cannot open folder " + target);
  Fd root(rootFd);
  int status = kOk;
  for (size_t i = 0; i < parts.size(); ++i) {
    // parts was filled in the order of entries(), so the same index gives an entry and its checked
    // path.
    const ZipEntry& e = reader.entries()[i];
    // A failure concerns one entry: it is reported, the others are still extracted, and the status
    // ends as kFailed. reader.read runs before writeInside starts, so an entry whose reading
    // throws creates no file.
    try {
      writeInside(root.get(), parts[i], reader.read(e));
    } catch (const std::exception& failure) {
      err << "orvane-cli zip: " << e.name << ": " << failure.what() << '\n';
      status = kFailed;
    }
  }
  return status;
}

}  // namespace

int zipCommand(Args args, std::istream&, std::ostream& out, std::ostream& err) {
  auto usage = [&](const std::string& why) {
    err << "orvane-cli zip: " << why << "\nusage: orvane-cli zip create OUT.zip FILE... | list ZIP | extract ZIP DIR\n";
    return kBadUsage;
  };
  if (args.empty()) return usage("give create, list or extract");
  if (args[0] == "create") {
    // The count includes the word "create", so 3 means the archive and one input.
    if (args.size() < 3) return usage("create needs the archive and at least one file");
    return create(args.subspan(1), err);
  }
  if (args[0] == "list") {
    if (args.size() != 2) return usage("list needs one archive");
    return list(args[1], out);
  }
  if (args[0] == "extract") {
    if (args.size() != 3) return usage("extract needs the archive and a folder");
    return extract(args[1], args[2], err);
  }
  return usage("unknown action '" + args[0] + "'");
}

}  // namespace orvane::cli
