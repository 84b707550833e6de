// libx265 3.5 keeps a few buffers of every encoder it closes (its frame
// filters and copied parameter strings); LeakSanitizer would otherwise fail
// each program that encodes HEVC.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}
