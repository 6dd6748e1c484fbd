// The key table: a byte substitution built from the first run of 256 distinct
// byte values in a file (the executable named by --key-exe). Its value is never
// part of this program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Incremental search for the first run of 256 distinct bytes. Feed bytes until
// push() returns true; table() then maps each byte value to its place in the run.
class KeyTableScanner {
public:
    KeyTableScanner();
    // Adds one byte; true once the window holds every byte value exactly once.
    bool push(uint8_t byte);
    bool found() const { return complete; }
    const uint8_t* table() const { return result; }

private:
    uint8_t ring[256];
    long long last_seen[256];  // stream index of the latest occurrence of each value, -1 none
    long long count = 0;  // bytes pushed
    long long window_start = 0;
    bool complete = false;
    uint8_t result[256];
};

// Scans an open stream from its current position. False when it ends before
// such a run; the table is then the identity.
bool findKeyTable(FILE* file, uint8_t table[256]);

enum class KeyTableStatus { Found, NotFound, CannotOpen };

// Scans a file (engine path) for the table. Found: table filled. NotFound: the file
// ended first. CannotOpen: the file could not be opened (table left as identity).
KeyTableStatus scanKeyTableFile(const std::string& path, uint8_t table[256]);

class ScriptSource;

// The whole --key-exe step for a script source: scans the file; installs the
// table when found; prints "createKeyTable: can't open EXE file %s\n" and installs
// the identity when the file cannot be opened; a parse error when no table is in
// the file. True when a table was installed.
bool createKeyTableFor(ScriptSource& source, const std::string& path);
