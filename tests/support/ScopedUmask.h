#pragma once
// Sets the process's file-creation mask for one test and puts the old one back, to show
// that a file's mode does not come from a permissive umask.
#include <sys/types.h>

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};
