// The web backend's record of what each vertex buffer holds: a block is
// drawn without an upload only when its buffer holds exactly its bytes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/web/vertex_cache.h"

namespace {

using plat::web::VertexCache;

TEST(WebVertexCache, FirstUseUploadsThenTheSameBytesDoNot) {
  VertexCache cache;
  const std::vector<float> strip = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  EXPECT_TRUE(cache.Store(0, strip.data(), strip.size() * sizeof(float)));
  EXPECT_FALSE(cache.Store(0, strip.data(), strip.size() * sizeof(float)));
  // A copy elsewhere in memory is the same bytes.
  const std::vector<float> copy = strip;
  EXPECT_FALSE(cache.Store(0, copy.data(), copy.size() * sizeof(float)));
}

TEST(WebVertexCache, AChangedVertexUploads) {
  VertexCache cache;
  std::vector<float> figure = {0, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1};
  cache.Store(3, figure.data(), figure.size() * sizeof(float));
  figure[9] += 1e-6f;  // the last vertex moved a little
  EXPECT_TRUE(cache.Store(3, figure.data(), figure.size() * sizeof(float)));
  EXPECT_FALSE(cache.Store(3, figure.data(), figure.size() * sizeof(float)));
}

TEST(WebVertexCache, MoreOrFewerVerticesUpload) {
  VertexCache cache;
  std::vector<float> line(40, 0.5f);
  cache.Store(1, line.data(), line.size() * sizeof(float));
  EXPECT_TRUE(cache.Store(1, line.data(), 36 * sizeof(float)));  // a prefix of what it held
  EXPECT_TRUE(cache.Store(1, line.data(), 40 * sizeof(float)));
  EXPECT_FALSE(cache.Store(1, line.data(), 40 * sizeof(float)));
}

TEST(WebVertexCache, SlotsAreApart) {
  VertexCache cache;
  const std::vector<float> a(8, 1.0f), b(8, 2.0f);
  EXPECT_TRUE(cache.Store(0, a.data(), 32));
  EXPECT_TRUE(cache.Store(5, b.data(), 32));
  EXPECT_GE(cache.Slots(), 6u);
  // Slot 0 still holds a, not what slot 5 was given.
  EXPECT_FALSE(cache.Store(0, a.data(), 32));
  EXPECT_TRUE(cache.Store(0, b.data(), 32));
  // A slot never given anything uploads even empty data once.
  EXPECT_TRUE(cache.Store(2, nullptr, 0));
  EXPECT_FALSE(cache.Store(2, nullptr, 0));
}

TEST(WebVertexCache, ClearForgetsWhatTheBuffersHeld) {
  VertexCache cache;
  const std::vector<float> a(8, 1.0f);
  cache.Store(0, a.data(), 32);
  cache.Clear();
  EXPECT_TRUE(cache.Store(0, a.data(), 32));
}

}  // namespace
