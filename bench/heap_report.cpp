// Preloaded (LD_PRELOAD) into a program by bench/client_bench.py --breakdown: on SIGUSR2
// it writes glibc's malloc_info of the process to the file named by LUMORA_HEAP_REPORT
// (through a ".part" file renamed when complete). malloc_info may not run in a signal
// handler, so a thread of its own waits for the signal, which every other thread blocks:
// the mask set here before main() is inherited by each thread the program starts.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

sigset_t ReportSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR2);
    return set;
}

void WriteReport(const std::string& path) {
    const std::string part = path + ".part";
    FILE* file = std::fopen(part.c_str(), "w");
    if (file == nullptr) {
        return;
    }
    malloc_info(0, file);
    if (std::fclose(file) == 0) {
        std::rename(part.c_str(), path.c_str());
    }
}

void* Serve(void* path) {
    const sigset_t set = ReportSignal();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) == 0) {
            WriteReport(*static_cast<std::string*>(path));
        }
    }
    return nullptr;
}

__attribute__((constructor)) void Start() {
    const char* path = std::getenv("LUMORA_HEAP_REPORT");
    if (path == nullptr) {
        return;
    }
    const sigset_t set = ReportSignal();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, Serve, new std::string(path)) == 0) {
        pthread_detach(thread);
    }
}

}  // namespace
