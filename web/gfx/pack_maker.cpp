// The gfx generator as WebAssembly for the page's worker: gx_pack_make runs
// the generator once; then file N's path and bytes are read out.
#include <emscripten.h>

#include "pack.h"

static gfx::Pack g_pack;

extern "C" {

EMSCRIPTEN_KEEPALIVE int gx_pack_make() {
  g_pack = gfx::MakePack();
  return static_cast<int>(g_pack.files.size());
}

EMSCRIPTEN_KEEPALIVE const char* gx_pack_path(int n) { return g_pack.files.at(static_cast<std::size_t>(n)).path.c_str(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* gx_pack_bytes(int n) {
  return g_pack.files.at(static_cast<std::size_t>(n)).bytes.data();
}
EMSCRIPTEN_KEEPALIVE int gx_pack_size(int n) {
  return static_cast<int>(g_pack.files.at(static_cast<std::size_t>(n)).bytes.size());
}

EMSCRIPTEN_KEEPALIVE void gx_pack_free() { g_pack = gfx::Pack(); }

}  // extern "C"
