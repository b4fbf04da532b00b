// Buffered reading of the asset files.
#include "assets/file_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/platform.h"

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
  if (got < kBufferSize) at_eof_ = true;
  pos_ = buffer_;
  end_ = buffer_ + got;
  fetched_ += static_cast<std::int64_t>(got);
  return got > 0;
}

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
    const std::int64_t jump = std::min<std::int64_t>(static_cast<std::int64_t>(n), size_ - fetched_);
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
