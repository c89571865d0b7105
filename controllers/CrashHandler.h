#pragma once
// A fault anywhere ends the process at once: no dialog, no core file, no report, and the
// settings are not saved (so [im] run stays 1 and the next start reconnects). With
// LUMORA_DEBUG set, one line "error： Exception Address:0x…, Exception Code:0x…" (the
// fault address and the signal number) goes to the debug output first.
void InstallCrashHandler();
