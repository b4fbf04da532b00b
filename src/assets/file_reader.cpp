// Buffered reading of the asset files.
#include "assets/file_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

// Serves sequential reads of a file from a 32768-byte buffer, and separately loads a whole file
// into one block. The unread bytes lie between pos_ and end_, and fetched_ is the file offset of
// end_, so the reading position is fetched_ minus what is unread. Reads and skips drain the buffer
// before Refill overwrites it. The whole-file path bypasses this buffer and takes its length from
// the descriptor, or by seeking.
FileReader::FileReader(const char* path) {
  file_ = path ? plat::Platform().open_fixed_path(path) : nullptr;
  if (!file_) return;
  if (std::fseek(file_, 0, SEEK_END) == 0) {
    const long size = std::ftell(file_);
    if (size >= 0) size_ = size;
  }
  if (std::fseek(file_, 0, SEEK_SET) != 0) size_ = -1;
}

FileReader::~FileReader() {
  if (file_) std::fclose(file_);
}

bool FileReader::Refill() {
  if (at_eof_ || !file_) return false;
  const std::size_t got = std::fread(buffer_, 1, kBufferSize, file_);
  // A short read marks the end, so later calls return at once without touching the file.
  if (got < kBufferSize) at_eof_ = true;
  pos_ = buffer_;
  end_ = buffer_ + got;
  fetched_ += static_cast<std::int64_t>(got);
  return got > 0;
}

// A stored 255 looks the same as the padding, so callers need PastEnd to tell them apart; reading
// exactly the last byte does not set it.
int FileReader::SlowByte() {
  if (!Refill()) {
    past_end_ = true;
    return 255;
  }
  return *pos_++;
}

std::size_t FileReader::Read(void* out, std::size_t n) {
  auto* dst = static_cast<std::uint8_t*>(out);
  std::size_t done = 0;
  while (done < n) {
    if (pos_ == end_ && !Refill()) {
      past_end_ = true;
      break;
    }
    const std::size_t take = std::min<std::size_t>(n - done, static_cast<std::size_t>(end_ - pos_));
    std::memcpy(dst + done, pos_, take);
    pos_ += take;
    done += take;
  }
  return done;
}

void FileReader::ReadPadded(void* out, std::size_t n) {
  const std::size_t got = Read(out, n);
  if (got < n) std::memset(static_cast<std::uint8_t*>(out) + got, 255, n - got);
}

void FileReader::Skip(std::size_t n) {
  const std::size_t in_buffer = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - pos_));
  pos_ += in_buffer;
  n -= in_buffer;
  if (n == 0) return;
  // The buffer is used up: seek over what the file still holds.
  if (size_ >= 0 && !at_eof_) {
    // With 100000 bytes in the file, 32768 fetched and 768 unread, Skip(50000) uses up the 768,
    // then seeks over min(49232, 67232) and leaves fetched_ at 82000.
    const std::int64_t jump = std::min<std::int64_t>(static_cast<std::int64_t>(n), size_ - fetched_);
    // The cap keeps the cast within a 32-bit long. A refused or failed seek falls through to the
    // loop, which reads the bytes and drops them.
    if (jump > 0 && jump <= 0x7FFFFFFF && std::fseek(file_, static_cast<long>(jump), SEEK_CUR) == 0) {
      fetched_ += jump;
      n -= static_cast<std::size_t>(jump);
      pos_ = end_ = buffer_;
      if (n == 0) return;
    }
  }
  while (n > 0) {
    if (pos_ == end_ && !Refill()) {
      past_end_ = true;
      return;
    }
    const std::size_t take = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - pos_));
    pos_ += take;
    n -= take;
  }
}

std::int64_t FileReader::Remaining() const {
  if (size_ < 0) return -1;
  return size_ - (fetched_ - static_cast<std::int64_t>(end_ - pos_));
}

namespace {

// The size of a regular file from its descriptor; -1 for anything else (a
// stream in memory has no descriptor).
std::int64_t RegularFileSize(std::FILE* file) {
  const int fd = fileno(file);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

// The stream's size by seeking to its end and back.
std::int64_t SeekSize(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool ReadOpenFile(std::FILE* file, FileBytes* out) {
  const std::int64_t known = RegularFileSize(file);
  const std::int64_t size = known >= 0 ? known : SeekSize(file);
  if (size < 0 || static_cast<std::uint64_t>(size) > SIZE_MAX) return false;
  const auto bytes = static_cast<std::size_t>(size);
  // An empty file still gets one byte, so data is not null after success.
  std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes == 0 ? 1 : bytes]);
  std::size_t got = 0;
  if (known >= 0) {
    // Straight from the descriptor: the stream has buffered nothing yet.
    const int fd = fileno(file);
    while (got < bytes) {
      // Each call asks for at most 1 GiB; the loop gathers the rest.
      const auto n = read(fd, data.get() + got, static_cast<unsigned>(std::min<std::size_t>(bytes - got, 1u << 30)));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
  } else {
    got = std::fread(data.get(), 1, bytes, file);
  }
  out->data = std::move(data);
  // The bytes that arrived, which can be fewer than the size asked about.
  out->size = got;
  return true;
}

}  // namespace

bool ReadWholeFile(const char* path, FileBytes* out) {
  *out = FileBytes{};
  std::FILE* file = path ? plat::Platform().open_fixed_path(path) : nullptr;
  if (!file) return false;
  bool ok = false;
  // Catching here lets a failed allocation still reach the fclose below.
  try {
    ok = ReadOpenFile(file, out);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(file);
  return ok;
}
