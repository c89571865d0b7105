#pragma once
// Listens on the desktop's accessibility bus for text the client inserts into its objects
// (what a screen reader announces as new text), from construction until destruction.
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"
#include "tests/support/TempFolder.h"

class InsertedTextListener {
public:
    struct Insertion {
        std::string role;
        std::string name;  // of the object the text went into
        std::string text;
    };

    explicit InsertedTextListener(const std::string& busAddress);
    bool Ready() const { return !listener_.ReadyLine().empty(); }
    // The insertions so far.
    std::vector<Insertion> Inserted() const;

private:
    std::string File() const { return folder_.Path() + "inserted.jsonl"; }

    TempFolder folder_;
    ServerProcess listener_;
};
