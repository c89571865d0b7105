#pragma once

// Result codes of the REST calls; any other value is the server's err_code.
inline constexpr int kRestOk = 0;
// There was no answer text: the exchange failed (no connection, a status other than 200,
// no bytes, the time ran out) or the answer was empty.
inline constexpr int kRestEmptyAnswer = -98;
// The top level had the wrong kind, or lacked "err_code" where only that is expected.
inline constexpr int kRestWrongKind = -97;
// Not valid JSON, a value of the wrong JSON type, or any other failure while reading.
inline constexpr int kRestBadAnswer = -100;
