#pragma once
#include <string_view>

// Whether a TCP connection to host:port (through the host map) succeeds within the time.
bool CanReach(std::string_view host, int port, int timeoutMs);
