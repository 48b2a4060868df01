#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The few file operations the core needs, with the same meaning on Linux and
// Windows. Paths are UTF-8 everywhere; on Windows they become wide-character
// paths, so a user folder in any script works and nothing passes through the
// ANSI code page.
namespace motors::platform {

std::filesystem::path toPath(std::string_view utf8);
std::string fromPath(const std::filesystem::path& path);

// A file opened for reading that others may still replace or delete while it
// is open: a reader must never make a writer's save fail.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const;
  std::optional<uint64_t> size() const;
  // Up to size bytes; how many came (fewer at the end), or none when a read
  // failed: part of a file is not the file.
  std::optional<size_t> read(char* data, size_t size);

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

// The whole file, or none when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

// Writes the pieces to temp (created afresh), flushes it to the disk and
// puts it in place of target in one step, then flushes the folder, so after
// a crash target holds its old content or the new, whole. The temporary file
// is gone afterwards whether it worked or not.
bool replaceDurably(const std::string& target, const std::string& temp, const std::vector<std::string_view>& parts);

// A temporary name beside target that no other writer (in this process or
// another) uses, and that sweepStaleTemps() can tell by its writer's id.
std::string tempNameFor(const std::string& target);
// Removes the temporary files in folder whose writer process has ended: a
// writer killed mid-save leaves a file as large as the value forever.
// Only to be called while the store's lock is held.
void sweepStaleTemps(const std::string& folder);

// Appends data to the end of path (created when missing) and flushes it to
// the disk before returning, so after a crash the file holds everything an
// earlier call appended; a crash during the call may leave part of data.
bool appendDurably(const std::string& path, std::string_view data);
// Cuts the file down to size bytes and flushes it; false when it cannot.
bool truncateDurably(const std::string& path, uint64_t size);

// Creates the folder and those above it; true when it is there afterwards.
bool makeFolders(const std::string& path);
// True when path is a folder this user can create files in.
bool isWritableFolder(const std::string& path);
// The names (not paths) of the entries in a folder.
std::vector<std::string> listFolder(const std::string& path);
// True when the file is gone afterwards (also when it was never there).
bool removeFile(const std::string& path);
// Makes the folder's entries (a rename into it) durable; Windows does that
// with the file's own flush.
void flushFolder(const std::string& path);

}  // namespace motors::platform
