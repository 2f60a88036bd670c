// Leaks of third-party libraries that this program cannot free, kept out of LeakSanitizer's
// report. SDL's video start-up tries the session bus; libdbus keeps a read buffer of a failed
// connection attempt when there is no bus (as under xvfb-run in CI).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}
