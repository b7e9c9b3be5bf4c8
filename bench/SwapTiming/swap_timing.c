// Frame times of any OpenGL program on X, measured from outside: preloaded, it wraps the
// buffer swap (glXSwapBuffers, and SDL_GL_SwapWindow for programs that reach the swap through
// SDL's own lookup of the GL library) and writes one line per swap to the file named by
// SWAP_TIMING_LOG: the monotonic time and the CPU time of the whole process (every thread,
// the rasteriser's workers too), both in seconds. bench/SwapTiming/measure.py turns the lines
// into the median frame time and the CPU per frame of a window of the run.
//   cc -shared -fPIC -O2 -o swap_timing.so swap_timing.c -ldl
//   SWAP_TIMING_LOG=/tmp/swaps.txt LD_PRELOAD=$PWD/swap_timing.so program
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static FILE* g_log;
static int g_isInSwap;

static double Seconds(clockid_t clock) {
    struct timespec now;
    clock_gettime(clock, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static void Record(void) {
    if (!g_log) {
        const char* path = getenv("SWAP_TIMING_LOG");
        if (!path)
            return;
        g_log = fopen(path, "w");
        if (!g_log)
            return;
        setvbuf(g_log, NULL, _IOFBF, 1 << 16);
    }
    fprintf(g_log, "%.6f %.6f\n", Seconds(CLOCK_MONOTONIC), Seconds(CLOCK_PROCESS_CPUTIME_ID));
}

static void Flush(void) __attribute__((destructor));
static void Flush(void) {
    if (g_log)
        fflush(g_log);
}

void glXSwapBuffers(void* display, unsigned long drawable) {
    static void (*real)(void*, unsigned long);
    if (!real)
        real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    const int isOuter = !g_isInSwap;
    g_isInSwap = 1;
    real(display, drawable);
    g_isInSwap = 0;
    if (isOuter) {
        Record();
        if (g_log)
            fflush(g_log);
    }
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real)
        real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    g_isInSwap = 1;
    real(window);
    g_isInSwap = 0;
    Record();
    fflush(g_log ? g_log : stderr);
}
