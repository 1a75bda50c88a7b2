// The names of the sound ids 0 to 653, kept in a hash table of 293 buckets (each chain in
// insertion order), filled once at sound start-up. Names ending in "_l" are the looping
// sounds.
#pragma once
#include <cstdint>

namespace SoundNameTable {

constexpr int32_t BUCKETS = 293;

// The bucket of a name: h = (h * 64 + c) mod 293 over its characters (signed bytes), from 0.
int32_t Bucket(const char* name);
// Appends a copy of the name with its id to the tail of its bucket's chain.
void Insert(const char* name, int32_t id);
// Fills the table with the built-in names, one per sound id (emptying it first).
void Fill();
void Clear();
// The id of a name, -1 when it is not in the table; the number of names held.
int32_t Find(const char* name);
int32_t Count();

} // namespace SoundNameTable
