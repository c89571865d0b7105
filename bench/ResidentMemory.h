#pragma once
// The process's resident memory in KiB (VmRSS of /proc/self/status); 0 when unknown.
long ResidentKb();
