/*
 * Installs one handler for five fault signals. The handler builds one line with its own string
 * helpers, writes it with write, then calls _exit with 128 plus the signal number.
 * UseAlternateStack runs first so that SA_ONSTACK has a stack to switch to.
 */
#include "controllers/CrashHandler.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace {

// Appends "0x" and at least eight hexadecimal digits; safe inside a signal handler.
char* AppendHex(char* out, std::uintptr_t value) {
    // Holds two hex digits per byte of the value. Digits are gathered least significant first and
    // written out in reverse.
    char digits[2 * sizeof(value)];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *out++ = '0';
    *out++ = 'x';
    // For example, signal 11 yields the single digit b, which is padded to 0x0000000b.
    for (int pad = count; pad < 8; ++pad) {
        *out++ = '0';
    }
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

char* AppendText(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

void OnFault(int signal, siginfo_t* info, void*) {
    char line[128];
    char* end = AppendText(line, "error\xEF\xBC\x9A Exception Address:");
    end =
        AppendHex(end, reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr));
    end = AppendText(end, ", Exception Code:");
    end = AppendHex(end, static_cast<std::uintptr_t>(signal));
    *end++ = '\n';
    ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(end - line));
    static_cast<void>(written);
    // _exit skips atexit handlers and stream flushing. For example, SIGSEGV (11) exits with status
    // 139.
    _exit(128 + signal);
}

// The stack the handler runs on; allocated once and never freed, as it must outlive
// every fault.
void UseAlternateStack() {
    // The buffer is at least SIGSTKSZ bytes and at least 64 KiB.
    static std::vector<char> memory(std::max<size_t>(SIGSTKSZ, 64 * 1024));
    stack_t stack{};
    stack.ss_sp = memory.data();
    stack.ss_size = memory.size();
    sigaltstack(&stack, nullptr);
}

}  // namespace

void InstallCrashHandler() {
    UseAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_RESETHAND restores the default action after the first delivery, so a fault inside the
    // handler ends the process rather than re-entering it.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        sigaction(signal, &action, nullptr);
    }
}
