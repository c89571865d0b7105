#pragma once
// A fault anywhere ends the process at once: no dialog, no core file, no report, and the
// settings are not saved (so [im] run stays 1 and the next start reconnects). One line
// "error： Exception Address:0x…, Exception Code:0x…" (the fault address and the signal
// number) goes to standard error first. The handler runs on a stack of its own, so a
// stack overflow is reported too.
void InstallCrashHandler();
