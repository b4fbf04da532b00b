// The vertex data last uploaded to each of the web backend's vertex buffers:
// a buffer whose next draw brings the same bytes is drawn again without an
// upload. Slots are the buffers' numbers (the n-th glBegin/glEnd of a frame,
// in one of two sets that take turns by frame). Portable: no GL here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::web {

class VertexCache {
 public:
  // Whether `slot` must be uploaded to draw `bytes` bytes at `data`: true
  // unless it already holds exactly these bytes. Afterwards it holds them.
  bool Store(std::size_t slot, const void* data, std::size_t bytes);

  // Forgets every slot's bytes (a new GL context has empty buffers).
  void Clear();

  std::size_t Slots() const { return held_.size(); }

 private:
  struct Held {
    bool valid = false;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Held> held_;
};

}  // namespace plat::web
