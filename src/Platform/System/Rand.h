#pragma once

// The one pseudo-random sequence of the whole program, the same numbers as the MSVC C library
// gives for the same seed: state = state * 214013 + 2531011, result bits 16 to 30.
// Every random draw of the engine and the game goes through QrRand, never std::rand.
constexpr int QR_RAND_MAX = 32767;

int QrRand();
void QrSrand(unsigned int seed);
