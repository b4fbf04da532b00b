/*
 * Compares each slot's new data with a full copy of its last, growing the slot list on demand.
 */
#include "platform/web/vertex_cache.h"

#include <cstring>

namespace plat::web {

bool VertexCache::Store(std::size_t slot, const void* data, std::size_t bytes) {
  if (slot >= held_.size()) held_.resize(slot + 1);
  Held& h = held_[slot];
  // `valid` tells a stored empty block from a slot never used.
  if (h.valid && h.bytes.size() == bytes && (bytes == 0 || std::memcmp(h.bytes.data(), data, bytes) == 0)) return false;
  const auto* p = static_cast<const std::uint8_t*>(data);
  h.bytes.assign(p, p + bytes);
  h.valid = true;
  return true;
}

void VertexCache::Clear() { held_.clear(); }

}  // namespace plat::web
