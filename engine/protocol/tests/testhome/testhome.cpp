// Test-only: preloaded into engine programs started by the tests, so that a test gives the engine a
// private home folder, the folder named by TORVEX_TEST_HOME, wherever the engine looks for it: HOME,
// when the process has one (set before the program's main runs), and the password database, which
// the engine asks when HOME is unset or empty (the library answers its look-ups of the current user).
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using GetpwuidR = int (*)(uid_t, passwd *, char *, size_t, passwd **);
using Getpwuid = passwd *(*)(uid_t);

// Fills entry with the real entry's names and the test home; false when the test sets no home.
bool FillTestEntry(passwd *entry, char *buffer, size_t size, int *error)
{
    const char *home = std::getenv("TORVEX_TEST_HOME");
    if (!home || !*home)
        return false;
    const size_t need = std::strlen(home) + 1;
    if (need + 1 > size) {
        *error = ERANGE;
        return true;
    }
    std::memcpy(buffer, home, need);
    buffer[need] = '\0';
    std::memset(entry, 0, sizeof *entry);
    entry->pw_name = buffer + need;
    entry->pw_passwd = buffer + need;
    entry->pw_gecos = buffer + need;
    entry->pw_shell = buffer + need;
    entry->pw_dir = buffer;
    entry->pw_uid = getuid();
    entry->pw_gid = getgid();
    *error = 0;
    return true;
}

// A HOME the process was given is the test home too; an unset or empty one stays as it is, so that
// a test sees the engine fall back to the password entry.
[[gnu::constructor]] void ReplaceHome()
{
    const char *test = std::getenv("TORVEX_TEST_HOME");
    const char *home = std::getenv("HOME");
    if (test && *test && home && *home)
        setenv("HOME", test, 1);
}

} // namespace

extern "C" int getpwuid_r(uid_t uid, passwd *entry, char *buffer, size_t size, passwd **result)
{
    int error = 0;
    if (uid == getuid() && FillTestEntry(entry, buffer, size, &error)) {
        *result = error ? nullptr : entry;
        return error;
    }
    static const auto real = reinterpret_cast<GetpwuidR>(dlsym(RTLD_NEXT, "getpwuid_r"));
    if (!real) {
        *result = nullptr;
        return ENOSYS;
    }
    return real(uid, entry, buffer, size, result);
}

extern "C" passwd *getpwuid(uid_t uid)
{
    static passwd entry;
    static char buffer[4096];
    int error = 0;
    if (uid == getuid() && FillTestEntry(&entry, buffer, sizeof buffer, &error))
        return error ? nullptr : &entry;
    static const auto real = reinterpret_cast<Getpwuid>(dlsym(RTLD_NEXT, "getpwuid"));
    return real ? real(uid) : nullptr;
}
