#pragma once
#include <cstddef>
#include <cstdint>

// The additive byte scrambler that protects pack archives, the links file and the records file.
// Byte i of a buffer is shifted by key byte i mod SCRAMBLE_KEY_SIZE, the key index starting at 0
// for every buffer. The key table is fixed forever: every pack and scrambled file ever made
// depends on it, and the pack tool links this very definition.
constexpr std::size_t SCRAMBLE_KEY_SIZE = 1933;

// The key table, SCRAMBLE_KEY_SIZE bytes.
const std::uint8_t* GetScrambleKey();

// In place: byte i becomes (byte i + key[i mod 1933]) mod 256, or minus for unscrambling.
void ScrambleBuffer(void* data, std::size_t size);
void UnscrambleBuffer(void* data, std::size_t size);
