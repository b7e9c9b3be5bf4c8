// Makes a program take its home folder from HOME, as most do: preloaded, it answers getpwuid for
// the program's own user with HOME as the home folder. The peer game of measure.py finds its
// options under the home folder that the user database names, not under HOME, so without it every
// run would read and write the user's own options instead of the run's.
//   cc -shared -fPIC -O2 -o passwd_home.so passwd_home.c -ldl
//   HOME=/tmp/home LD_PRELOAD=$PWD/passwd_home.so program
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

struct passwd* getpwuid(uid_t uid) {
    static struct passwd* (*real)(uid_t);
    if (!real)
        real = (struct passwd * (*)(uid_t)) dlsym(RTLD_NEXT, "getpwuid");
    struct passwd* entry = real ? real(uid) : NULL;
    // The entry is the C library's own static one, rewritten by every call: changing it is as
    // good as copying it.
    const char* home = getenv("HOME");
    if (entry && home && *home && uid == getuid())
        entry->pw_dir = (char*)home;
    return entry;
}
