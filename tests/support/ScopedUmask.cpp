/*
 * Sets the umask when constructed and puts the previous one back when destroyed.
 */
#include "tests/support/ScopedUmask.h"

#include <sys/stat.h>

ScopedUmask::ScopedUmask(mode_t mask) : old_(umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    umask(old_);
}
