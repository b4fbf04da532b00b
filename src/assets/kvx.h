// The articulated model: the Model and Part records and libraries, and the
// reader of the KoVEX file. The drawing is in entities/kvx_draw.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/library.h"

constexpr int kMaxModels = 256;
constexpr int kMaxParts = 1024;
constexpr int kPartChildren = 8;
constexpr int kPartTracks = 64;
constexpr int kKVXTriangleBytes = 60;
constexpr int kKVXKeyBytes = 36;
constexpr float kPartRotationStep = 0.7f;  // degrees per drawing, at spawn

// The rotation triples of a Part are stored in this order.
enum PartAxis : int {
  kAboutX = 0,
  kAboutZ = 1,
  kAboutY = 2,
};

struct ModelTriangle {
  float corner[3][3];  // corners 0, 1, 2: x, y, z
  float st[6];         // s0 t0 s1 t1 s2 t2
};

// One mesh, shared by name.
struct Model {
  std::int32_t num_tris = 0;
  std::vector<ModelTriangle> triangles;
};

struct PartKey {
  float v[3][3];  // three vectors, in file order
};

// One node of the hierarchy.
struct Part {
  std::uint8_t inuse;
  std::string name;                       // unique ignoring case
  std::int32_t model;                     // Model library index; -1: no mesh
  Part* children[kPartChildren];          // from slot 0; the first empty slot ends the list
  Part* father;                           // none for the root
  Part* brother;                          // whose rotation this Part copies
  std::vector<PartKey> tracks[kPartTracks];
  float offset[3];                        // from the father's frame
  float rotation[3];                      // degrees, PartAxis order
  float rotation_min[3];
  float rotation_max[3];
  float rotation_step[3];
};

struct ModelSlot {
  bool inuse;
  std::string name;  // owned copy
  Model* model;      // owned by the library
};

extern Library<ModelSlot, kMaxModels> g_model_library;
extern Library<Part, kMaxParts> g_part_library;  // the Parts held in place

// Reads the file at a fixed path into Parts and Models and sets *root (when
// given) to the Part tagged as root. Returns 1 when the whole file was read,
// 0 otherwise; what was made before a failure stays in the libraries.
int ReadKVX(const char* path, Part** root);

// A cleared Part in the first free slot (model -1, steps 0.7), or none
// (after the report) when the library is full.
Part* SpawnPart();
Part* FindPart(const char* name);
void PartSetFather(const char* name, const char* father_name);
void PartSetBrother(const char* name, const char* brother_name);
// Puts the child into the father's first empty child slot and sets its
// father. A Part may have several fathers (a later Part of the same name
// links the earlier one again). Does nothing when the slots are full, when
// the child is linked to this father already, or when the father is the
// child or lies below it: no link makes a loop.
void AddChild(Part* father, Part* child);
void AddKey(Part* part, int track, const float a[3], const float b[3], const float c[3]);

// Adds name and Model to the first empty slot; the library owns the Model
// from then on. Returns the index, or -1 (after the report) when full.
int SpawnModel(const char* name, Model* model);
int FindModel(const char* name);

// World reset: empty the Model and the Part library, freeing what they own.
void ResetModelLibraries();
