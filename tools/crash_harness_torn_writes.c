/* For tools/crash_harness.sh --torn-writes: a stand-in for rename() that replaces a save in place, half of it
 * first, then the rest a moment later, as a writer without a temporary file would. The harness, run over a game
 * with this preloaded, must report damaged files or lost saves: it shows the harness can see a torn write.
 * Build: cc -shared -fPIC -o torn_writes.so tools/crash_harness_torn_writes.c -ldl */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int is_save(const char *path) {
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    return strcmp(base, "prefs.json") == 0 || strcmp(base, "services_version.txt") == 0;
}

int rename(const char *from, const char *to) {
    static int (*real)(const char *, const char *);
    if (!real) real = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
    if (!is_save(to)) return real(from, to);
    int in = open(from, O_RDONLY);
    if (in < 0) return real(from, to);
    struct stat st;
    if (fstat(in, &st) != 0) {
        close(in);
        return real(from, to);
    }
    char *buf = malloc((size_t)st.st_size + 1);
    ssize_t n = read(in, buf, (size_t)st.st_size);
    close(in);
    int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || n < 0) {
        free(buf);
        return real(from, to);
    }
    ssize_t half = n / 2;
    if (write(out, buf, (size_t)half) != half) half = 0;
    struct timespec pause = {0, 150 * 1000 * 1000};
    nanosleep(&pause, NULL);
    if (write(out, buf + half, (size_t)(n - half)) != n - half) { /* the harness sees what is left */ }
    close(out);
    free(buf);
    unlink(from);
    return 0;
}
