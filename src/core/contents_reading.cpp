// Reading every issue's contents page, on several threads, and reporting the pages that cannot be
// read.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/contents.h"
#include "platform/codepage.h"
#include "platform/fs.h"

namespace periscans {
namespace {

constexpr char kOpenErrorCaption[] = "Ошибка открытия файла";

// A Windows-style path in local form without looking at the disk: "\\" becomes "/" and every
// component loses its trailing dots ("." and ".." stay), as the path mapping does first.
std::string PlainLocalPath(std::string_view windowsPath) {
  std::string out;
  out.reserve(windowsPath.size());
  size_t componentStart = 0;
  auto endComponent = [&out, &componentStart] {
    const std::string_view component = std::string_view(out).substr(componentStart);
    if (component == "." || component == "..") {
      return;
    }
    while (out.size() > componentStart && out.back() == '.') {
      out.pop_back();
    }
  };
  for (const char c : windowsPath) {
    if (c == '/' || c == '\\') {
      endComponent();
      out.push_back('/');
      componentStart = out.size();
    } else {
      out.push_back(c);
    }
  }
  endComponent();
  return out;
}

}  // namespace

std::string ContentsPathFor(std::string_view folderName, const std::vector<JournalType>& types) {
  std::string result;
  for (const JournalType& row : types) {
    if (folderName.find(row.folderName) == std::string_view::npos) {
      continue;
    }
    // The older issues of this journal, in byte order, keep the first row's layout.
    if (folderName >= std::string_view("release-gold") && folderName < std::string_view("release24")) {
      return types.front().contentsPath;
    }
    result = row.contentsPath;
  }
  return result;
}

namespace {

// The working directory held open, with the start its issues' paths have in local form and the
// directory on disk.
struct WorkingDirectory {
  explicit WorkingDirectory(const std::string& pattern)
      : local(PlainLocalPath(PatternDirectory(pattern))), handle(local), native(ResolvePath(local).native) {
    if (!local.ends_with('/')) {
      local.push_back('/');
    }
  }
  std::string local;  // ends with "/"
  DirectoryHandle handle;
  std::string native;
};

// The part of a contents path below the issue folder: what follows its first separator when what
// comes before it is dots only (".\frame\left.htm", "\index.htm"), since the path is appended to
// the folder's name and Windows drops the dots. nullopt when the path goes on the folder's name
// itself ("frame\x.htm" names "izone57frame"), or names the folder.
std::optional<std::string_view> BelowFolder(std::string_view contentsPath) {
  const size_t sep = contentsPath.find_first_of("/\\");
  if (sep == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view head = contentsPath.substr(0, sep);
  if (head.find_first_not_of('.') != std::string_view::npos) {
    return std::nullopt;
  }
  return contentsPath.substr(sep + 1);
}

// Reads issue `i`'s page through its folder's name on disk (cat.folderDiskNames), which no other
// folder shares. False, with the path tried in `failedPath`, when it cannot be read; nullopt when
// the issue's folder is not known by its name on disk, or its page does not lie below it.
std::optional<bool> ReadThroughDiskName(const Catalogue& cat, size_t i, std::string_view contentsPath,
                                        const WorkingDirectory& dir, std::string& bytes,
                                        std::string* failedPath) {
  if (i >= cat.folderDiskNames.size() || cat.folderDiskNames[i].empty()) {
    return std::nullopt;
  }
  const std::optional<std::string_view> below = BelowFolder(contentsPath);
  if (!below) {
    return std::nullopt;
  }
  const std::string& disk = cat.folderDiskNames[i];
  std::string relative = disk + "/";
  AppendCp1251AsUtf8(PlainLocalPath(*below), &relative);  // through the table: no converter per page
  if (dir.handle.valid() && dir.handle.ReadNativeFile(relative, &bytes).ok()) {
    return true;
  }
  // Another spelling of the page's own path is left to the mapping, below the folder.
  const ResolvedPath folder{dir.native + "/" + disk, PatternWith(cat.pattern, Utf8ToCp1251(disk))};
  const ResolvedPath page = MapPathBelow(folder, *below);
  if (ReadNativeFile(page.native, &bytes).ok()) {
    return true;
  }
  *failedPath = page.program;
  return false;
}

// Reads and parses issue `i`'s page into cat.issues[i]; `bytes` is the caller's reused buffer.
// False, with the path that was tried in `failedPath`, when the page cannot be read.
bool ReadIssueContents(Catalogue& cat, int i, const std::vector<JournalType>& types,
                       const FolderSpellings& spellings, const WorkingDirectory& dir, std::string& bytes,
                       SlotArena& arena, std::string* failedPath) {
  const std::string& folder = cat.folderNames[static_cast<size_t>(i)];
  // The catalogue keeps folder names lower-cased while the disk may hold IZONE57 or ZuvavUziz3;
  // starting from the real spelling spares the path mapping a listing of the whole working
  // directory for every such issue.
  const std::string contentsPath = ContentsPathFor(folder, types);
  if (const std::optional<bool> read =
          ReadThroughDiskName(cat, static_cast<size_t>(i), contentsPath, dir, bytes, failedPath)) {
    if (*read) {
      ParseContents(bytes, &cat.issues[static_cast<size_t>(i)], &arena);
    }
    return *read;
  }
  const auto real = spellings.find(folder);
  const std::string windowsPath =
      PatternWith(cat.pattern, real != spellings.end() ? real->second : folder) + contentsPath;
  // A page that is where the plain conversion puts it is the one the mapping would find; only the
  // others need the mapping's look-ups.
  std::string path = PlainLocalPath(windowsPath);
  // Below the open working directory the system walks only the issue's part of the path; any
  // failure there is left to the full path and the mapping, which also find other spellings.
  const bool below = dir.handle.valid() && path.size() > dir.local.size() && path.starts_with(dir.local) &&
                     dir.handle.ReadFile(path.substr(dir.local.size()), &bytes).ok();
  if (!below && !ReadFile(path, &bytes).ok()) {
    std::string mapped = MapPath(windowsPath);
    const bool retry = mapped != path;
    path = std::move(mapped);
    if (!retry || !ReadFile(path, &bytes).ok()) {
      *failedPath = std::move(path);
      return false;
    }
  }
  ParseContents(bytes, &cat.issues[static_cast<size_t>(i)], &arena);
  return true;
}

// Puts `items` in `order` (the item at place k is the one that was at order[k]).
template <typename T>
void Reorder(std::vector<T>& items, const std::vector<uint32_t>& order) {
  std::vector<T> reordered;
  reordered.reserve(items.size());
  for (const uint32_t from : order) {
    reordered.push_back(std::move(items.at(from)));
  }
  items = std::move(reordered);
}

// Below this many issues per thread a second thread costs more than it saves.
constexpr int kIssuesPerThread = 8;
constexpr int kMaxThreads = 4;

int ThreadsFor(int issues, int threads) {
  if (threads <= 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = cores == 0 ? 1 : static_cast<int>(std::min<unsigned>(cores, kMaxThreads));
  }
  return std::max(1, std::min(threads, issues / kIssuesPerThread));
}

}  // namespace

void ParseContentsFiles(Catalogue& cat, const std::vector<JournalType>& types, MessageReporter& reporter,
                        std::vector<std::string>* unreadable, const FolderSpellings& spellings, int threads,
                        BuildControl* control, const std::function<std::vector<uint32_t>()>& orderAlongside) {
  const int count = cat.issueCount;
  if (count <= 0) {
    return;
  }
  if (control != nullptr) {
    control->issues.store(count, std::memory_order_relaxed);
  }
  // Issue folders named in another case, or spelt "?" in a listing, need their directory listed;
  // once for all issues.
  const ListingCacheScope listings;
  const WorkingDirectory dir(cat.pattern);
  // Each issue is independent: the threads take issues in turn and write only their own records.
  // What could not be read is kept per issue and reported afterwards, in issue order, from the
  // calling thread (a report may show a modal box).
  std::vector<std::string> failedPaths(static_cast<size_t>(count));
  std::vector<char> failed(static_cast<size_t>(count), 0);
  std::atomic<int> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  std::vector<uint32_t> order;
  // Stops the others early and keeps the first failure for the caller.
  const auto keepFailure = [&] {
    next.store(count, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> lock(errorMutex);
    if (!error) {
      error = std::current_exception();
    }
  };
  auto work = [&] {
    try {
      std::string bytes;
      SlotArena arena;
      for (int i = next.fetch_add(1, std::memory_order_relaxed); i < count;
           i = next.fetch_add(1, std::memory_order_relaxed)) {
        if (control != nullptr && control->cancel.load(std::memory_order_relaxed)) {
          break;
        }
        if (!ReadIssueContents(cat, i, types, spellings, dir, bytes, arena,
                               &failedPaths[static_cast<size_t>(i)])) {
          failed[static_cast<size_t>(i)] = 1;
        }
        if (control != nullptr) {
          control->parsed.fetch_add(1, std::memory_order_relaxed);
        }
      }
    } catch (...) {
      keepFailure();
    }
  };
  std::vector<std::thread> helpers;
  const int wanted = ThreadsFor(count, threads);
  for (int t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the calling thread does the rest
    }
  }
  if (orderAlongside) {
    // While the helpers read; this thread joins them afterwards.
    try {
      order = orderAlongside();
    } catch (...) {
      keepFailure();
    }
  }
  work();
  for (std::thread& helper : helpers) {
    helper.join();
  }
  if (error) {
    std::rethrow_exception(error);
  }
  if (orderAlongside) {
    Reorder(cat.issues, order);
    ReorderFolders(cat, order);
    Reorder(failedPaths, order);
    Reorder(failed, order);
  }
  const auto failures = static_cast<size_t>(std::count(failed.begin(), failed.end(), 1));
  // A box each for a few pages; past that one box, or a collection of hundreds of broken issues
  // would hold the user (and a logout) through as many modal boxes.
  const bool combined = failures > kSeparateOpenErrors;
  std::string summary;
  size_t listed = 0;
  for (size_t i = 0; i < failed.size(); ++i) {
    if (failed[i] == 0) {
      continue;
    }
    // Paths are Windows-1251 like every text inside; the message box takes UTF-8.
    if (!combined) {
      reporter.Report(Cp1251ToUtf8(failedPaths[i]), kOpenErrorCaption, ReportIcon::kError);
    } else if (listed < kSeparateOpenErrors) {
      summary += "\n" + Cp1251ToUtf8(failedPaths[i]);
      ++listed;
    }
    if (unreadable != nullptr) {
      unreadable->push_back(std::move(failedPaths[i]));
    }
  }
  if (combined) {
    reporter.Report(OpenErrorsSummary(failures) + summary + "\n...", kOpenErrorCaption, ReportIcon::kError);
  }
}

std::string OpenErrorsSummary(size_t count) {
  return "Не удалось открыть оглавления номеров: " + std::to_string(count) + ". Первые " +
         std::to_string(kSeparateOpenErrors) + ":";
}

}  // namespace periscans
