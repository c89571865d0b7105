// What a browser writes to parlo-host: native-messaging frames of any bytes, each answered
// as the host answers it. Reading never crashes and never returns a frame above the limit.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "control/host/ControlHost.h"
#include "control/host/HostRequests.h"
#include "control/host/NativeMessaging.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kLimit = 4096;
    static ControlHost host;  // no library loaded: requests are parsed and refused
    std::FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, stream);
    std::fflush(stream);
    const int fd = fileno(stream);
    lseek(fd, 0, SEEK_SET);
    std::string message;
    for (;;) {
        const FrameStatus status = ReadFrame(fd, message, kLimit);
        if (status != FrameStatus::Message && status != FrameStatus::TooLarge) {
            break;
        }
        if (status == FrameStatus::Message) {
            if (message.size() > kLimit) {
                __builtin_trap();
            }
            AnswerHostRequest(host, message);
        }
    }
    std::fclose(stream);
    return 0;
}
