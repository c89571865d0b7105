#pragma once
// A message store filled for the benchmarks: rows spread over peers in turn, every third
// one sent, each body a short Chinese sentence with its row number.
#include <filesystem>
#include <string>

// The uid of peer number `peer` (0-based).
std::string BenchPeerUid(int peer);
// Adds the rows to the history table of an existing store file in one transaction.
bool FillHistory(const std::filesystem::path& file, int rows, int peers);
// The same with bodies that differ as chats do: a few of some fifty phrases (Chinese,
// Latin, emoji) in turn, then "#" and the row number.
bool FillVariedHistory(const std::filesystem::path& file, int rows, int peers);
