// The articulated model: libraries and reader.
#include "assets/kvx.h"

#include <cstring>
#include <new>
#include <unordered_set>
#include <vector>

#include "assets/file_reader.h"
#include "shell/fatal.h"

// Builds a hierarchy of named Parts with shared meshes from a KoVEX file, inside two fixed tables.
// ReadKVX checks the header, then calls ReadPart once per record; one FileReader is consumed
// strictly in file order, so each step must take exactly its own bytes or the next fields are
// misread. Links between Parts are resolved by name through the library, so a father has to be
// present before its child is read. Models are referred to by index and Parts by address, which
// holds because the tables do not move.
Library<ModelSlot, kMaxModels> g_model_library;
Library<Part, kMaxParts> g_part_library;

// Triangles are read from the file straight into a vector of this struct, so it must match the
// record without padding: 9 corner floats and 6 texture floats of 4 bytes make 60.
static_assert(sizeof(ModelTriangle) == kKVXTriangleBytes);
static_assert(sizeof(PartKey) == kKVXKeyBytes);

namespace {

constexpr int kKVXHeaderBytes = 16;
constexpr char kKVXMagic[6] = {'K', 'o', 'V', 'E', 'X', '\0'};
constexpr char kKVXVersion[3] = {'0', 'A', '\0'};
constexpr int kPartCountAt = 12;

enum KVXTag : int {
  kTagFather = 'N',
  kTagRoot = 'R',
  kTagBrother = 'S',
  kTagMesh = 'M',
  kTagNoMesh = 'E',
};

// A name is a length byte followed by that many characters, with no terminator. Byte() gives 255
// past the end, which is also a valid length, so PastEnd() has to tell the two apart.
bool ReadName(FileReader& in, std::string* name) {
  const int length = in.Byte();
  if (in.PastEnd()) return false;
  name->resize(static_cast<std::size_t>(length));
  return in.Read(name->data(), name->size()) == name->size();
}

// Floats in place, from the file's byte order.
void FromLittleEndian(float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &values[i], 4);
    values[i] = LittleFloat(bytes);
  }
}

bool ReadFloats(FileReader& in, float* out, std::size_t count) {
  if (in.Read(out, count * 4) != count * 4) return false;
  FromLittleEndian(out, count);
  return true;
}

// A triangle count and room in the file for that many triangles.
bool ReadTriangleCount(FileReader& in, std::int32_t* count) {
  std::uint8_t bytes[4];
  if (in.Read(bytes, 4) != 4) return false;
  *count = LittleInt32(bytes);
  // Checked before a vector is sized from the count, so a corrupt value cannot ask for a huge
  // allocation. The product is taken in 64 bits because 2147483647 * 60 overflows 32; an unknown
  // file size (-1) is refused too.
  const std::int64_t remaining = in.Remaining();
  return *count >= 0 && remaining >= 0 && std::int64_t(*count) * kKVXTriangleBytes <= remaining;
}

bool ReadMesh(FileReader& in, Part* part) {
  std::string mesh_name;
  if (!ReadName(in, &mesh_name)) return false;
  const int found = FindModel(mesh_name.c_str());
  if (found >= 0) part->model = found;
  std::int32_t count = 0;
  if (!ReadTriangleCount(in, &count)) return false;
  const std::size_t bytes = static_cast<std::size_t>(count) * kKVXTriangleBytes;
  // A known mesh is shared, but its triangles are still in the file and must be stepped over, or
  // ReadTracks would take mesh data for its track count.
  if (found >= 0) {
    in.Skip(bytes);
    return !in.PastEnd();
  }
  Model* model = new Model;
  model->num_tris = count;
  model->triangles.resize(static_cast<std::size_t>(count));
  if (in.Read(model->triangles.data(), bytes) != bytes) {
    delete model;
    return false;
  }
  for (ModelTriangle& tri : model->triangles) FromLittleEndian(&tri.corner[0][0], 15);
  part->model = SpawnModel(mesh_name.c_str(), model);
  // The full library did not take the Model, so it is freed here. The Part keeps -1 and is read on
  // without a mesh.
  if (part->model < 0) delete model;
  return true;
}

bool ReadTracks(FileReader& in, Part* part) {
  const int track_count = in.Byte();
  // The count indexes a fixed array of 64 tracks: 64 is accepted, 65 refuses the file.
  if (in.PastEnd() || track_count > kPartTracks) return false;
  for (int t = 0; t < track_count; ++t) {
    const int key_count = in.Byte();
    if (in.PastEnd()) return false;
    for (int k = 0; k < key_count; ++k) {
      PartKey key;
      if (!ReadFloats(in, &key.v[0][0], 9)) return false;
      AddKey(part, t, key.v[0], key.v[1], key.v[2]);
    }
  }
  return true;
}

bool ReadPart(FileReader& in, Part** root) {
  Part* part = SpawnPart();
  if (!part) return false;
  if (!ReadName(in, &part->name)) return false;

  const int link = in.Byte();
  if (in.PastEnd()) return false;
  if (link == kTagFather) {
    std::string father;
    if (!ReadName(in, &father)) return false;
    // Both ends are looked up by name and the first match in slot order wins, so when two Parts
    // share a name the earlier one gets the link.
    PartSetFather(part->name.c_str(), father.c_str());
  } else if (link == kTagRoot) {
    if (root) *root = part;
    part->father = nullptr;
  }

  const int brother_tag = in.Byte();
  if (in.PastEnd()) return false;
  // Any other byte means no brother, and no name follows it. The mesh tag further down is
  // stricter: an unknown value there fails the read.
  if (brother_tag == kTagBrother) {
    std::string brother;
    if (!ReadName(in, &brother)) return false;
    PartSetBrother(part->name.c_str(), brother.c_str());
  }

  if (!ReadFloats(in, part->offset, 3) || !ReadFloats(in, part->rotation_min, 3) ||
      !ReadFloats(in, part->rotation_max, 3))
    return false;

  const int mesh_tag = in.Byte();
  if (in.PastEnd()) return false;
  if (mesh_tag == kTagMesh) {
    if (!ReadMesh(in, part)) return false;
  } else if (mesh_tag != kTagNoMesh) {
    return false;
  }
  return ReadTracks(in, part);
}

}  // namespace

int ReadKVX(const char* path, Part** root) {
  FileReader in(path);
  if (!in.IsOpen()) return 0;
  std::uint8_t header[kKVXHeaderBytes];
  if (in.Read(header, sizeof header) != sizeof header) return 0;
  if (std::memcmp(header, kKVXMagic, sizeof kKVXMagic) != 0) return 0;
  // The version sits in bytes 6 to 8, right after the magic, and its closing zero is compared as
  // well.
  if (std::memcmp(header + sizeof kKVXMagic, kKVXVersion, sizeof kKVXVersion) != 0) return 0;
  const std::int32_t part_count = LittleInt32(header + kPartCountAt);
  // Names, triangles and keys all allocate while Parts are read; running out of memory becomes an
  // ordinary failed read.
  try {
    for (std::int32_t i = 0; i < part_count; ++i)
      if (!ReadPart(in, root)) return 0;
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return 1;
}

Part* SpawnPart() {
  const int index = g_part_library.Add(nullptr);  // the reader names it
  if (index == -1) {
    ReportFatalError("SpawnPart: Part library is full. Quitting.\n");
    return nullptr;
  }
  Part& part = g_part_library[index];
  // Add has zeroed the slot, but 0 is a valid Model index, so having no mesh needs its own value.
  part.model = -1;
  for (float& step : part.rotation_step) step = kPartRotationStep;
  return &part;
}

Part* FindPart(const char* name) {
  const int index = g_part_library.Find(name);
  return index == -1 ? nullptr : &g_part_library[index];
}

void PartSetFather(const char* name, const char* father_name) {
  Part* part = FindPart(name);
  Part* father = FindPart(father_name);
  if (!part)
    ReportFatalError("PartSetFather: No part with such name %s  \n", name);
  else if (!father)
    ReportFatalError("PartSetFather: No father part with such name %s  \n", father_name);
  else
    AddChild(father, part);
}

void PartSetBrother(const char* name, const char* brother_name) {
  Part* part = FindPart(name);
  if (!part) {
    ReportFatalError("PartSetBrother: No part with such name %s?  \n", name);
    return;
  }
  // An unknown brother is not reported; the Part is left with none. This includes a brother that
  // comes later in the file.
  part->brother = FindPart(brother_name);
}

// True when the target is the Part or lies anywhere below it. Each Part is
// looked at once, so a shared subtree costs no more than a tree.
static bool LiesUnder(const Part* target, const Part* top) {
  std::vector<const Part*> open = {top};
  std::unordered_set<const Part*> seen = {top};
  while (!open.empty()) {
    const Part* p = open.back();
    open.pop_back();
    // The top counts as lying under itself, which is how AddChild refuses to make a Part its own
    // father.
    if (p == target) return true;
    for (const Part* child : p->children) {
      if (!child) break;
      // insert() reports false for a Part already met: if A and B both hold C, C is pushed once.
      if (seen.insert(child).second) open.push_back(child);
    }
  }
  return false;
}

void AddChild(Part* father, Part* child) {
  if (!father || !child) return;
  // A father at or below the child would close a loop.
  if (LiesUnder(father, child)) return;
  // Slots fill from 0 without gaps, so one pass is enough: a duplicate would be met before the
  // first empty slot.
  for (Part*& slot : father->children) {
    if (slot == child) return;  // linked already
    if (!slot) {
      slot = child;
      // The latest link wins here, while earlier fathers keep the child in their lists: linked
      // under A and then B, it is drawn from both lists but its father is B.
      child->father = father;
      return;
    }
  }
}

void AddKey(Part* part, int track, const float a[3], const float b[3], const float c[3]) {
  if (!part || track < 0 || track >= kPartTracks) return;
  PartKey key;
  for (int i = 0; i < 3; ++i) {
    key.v[0][i] = a[i];
    key.v[1][i] = b[i];
    key.v[2][i] = c[i];
  }
  part->tracks[track].push_back(key);
}

// Does not look for an existing entry, so callers wanting to share a mesh call FindModel first, as
// ReadMesh does.
int SpawnModel(const char* name, Model* model) {
  const int index = g_model_library.Add(name);
  if (index == -1) {
    ReportFatalError("SpawnModel: Model library is full. Quitting.\n");
    return -1;
  }
  g_model_library[index].model = model;
  return index;
}

int FindModel(const char* name) { return g_model_library.Find(name); }

// Parts hold indices into the Model library, so both are emptied together; Part and Model pointers
// kept from before must not be used afterwards.
void ResetModelLibraries() {
  g_model_library.Reset([](ModelSlot& slot) { delete slot.model; });
  g_part_library.Reset([](Part&) {});  // a Part owns only its name and tracks
}
