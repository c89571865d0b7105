#pragma once

// Result codes of the REST calls; any other value is the server's err_code.
inline constexpr int kRestOk = 0;
// The answer text was empty.
inline constexpr int kRestEmptyAnswer = -98;
// The top level had the wrong kind, or lacked "err_code" where only that is expected.
inline constexpr int kRestWrongKind = -97;
// Not valid JSON, a value of the wrong JSON type, or any other failure while reading.
inline constexpr int kRestBadAnswer = -100;
