// Buffered reading of the asset files: the readers take their files a byte or
// a record at a time, and this keeps that from costing a system call each.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// An asset file opened by its fixed path through the platform, read through a
// buffer of its own and closed when the reader goes out of scope.
struct FileReader {
  explicit FileReader(const char* path);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  bool IsOpen() const { return file_ != nullptr; }

  // The next byte; 255 past the end of the file.
  int Byte() { return pos_ < end_ ? *pos_++ : SlowByte(); }
  // Copies up to n bytes; returns how many there were.
  std::size_t Read(void* out, std::size_t n);
  // Copies n bytes, those past the end of the file reading as 255.
  void ReadPadded(void* out, std::size_t n);
  // The next n bytes: in the buffer when they are all there, else copied
  // into scratch (n bytes of room). None when the file ends first.
  const std::uint8_t* Take(std::size_t n, std::uint8_t* scratch) {
    if (static_cast<std::size_t>(end_ - pos_) >= n) {
      const std::uint8_t* at = pos_;
      pos_ += n;
      return at;
    }
    return Read(scratch, n) == n ? scratch : nullptr;
  }
  // Like Take, but bytes past the end of the file read as 255.
  const std::uint8_t* TakePadded(std::size_t n, std::uint8_t* scratch) {
    if (static_cast<std::size_t>(end_ - pos_) >= n) {
      const std::uint8_t* at = pos_;
      pos_ += n;
      return at;
    }
    ReadPadded(scratch, n);
    return scratch;
  }
  void Skip(std::size_t n);

  // True once a read has asked for a byte past the end of the file.
  bool PastEnd() const { return past_end_; }
  // Bytes left from the current position; -1 when the size is unknown.
  std::int64_t Remaining() const;

 private:
  int SlowByte();
  bool Refill();

  static constexpr std::size_t kBufferSize = 32768;
  std::FILE* file_ = nullptr;
  std::int64_t size_ = -1;      // file size in bytes, when it could be told
  std::int64_t fetched_ = 0;    // file offset of end_
  const std::uint8_t* pos_ = nullptr;
  const std::uint8_t* end_ = nullptr;
  bool past_end_ = false;
  bool at_eof_ = false;         // the file has nothing more to give
  std::uint8_t buffer_[kBufferSize];
};

// A whole asset file in memory.
struct FileBytes {
  std::unique_ptr<std::uint8_t[]> data;  // size bytes, not zero-filled first
  std::size_t size = 0;
};

// Reads the whole file at a fixed path into one block, with one read where
// the file's size can be asked first. False when it cannot be opened or read.
bool ReadWholeFile(const char* path, FileBytes* out);

// Little-endian fields of the file formats.
inline std::int16_t LittleInt16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline std::uint32_t LittleUint32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
inline std::int32_t LittleInt32(const std::uint8_t* p) { return static_cast<std::int32_t>(LittleUint32(p)); }
inline float LittleFloat(const std::uint8_t* p) { return std::bit_cast<float>(LittleUint32(p)); }
