// The folders of an unattended run: the output folder it owns, and the game
// directory it plays in (links to the game's files without the engine's own
// state files, so that every run starts from the same state and the game's
// directory is never written).
#pragma once

#include <string>

// The files the engine reads at start and writes while it runs (matched
// without regard to case): save files, global variables, environment, read
// history, logs, the music temporary, the save copies' folder.
bool isEngineStateFile(const std::string& name);

// Creates dir and its missing parents. False with *error on failure.
bool makeDirectories(const std::string& dir, std::string* error);
// Removes path and everything below it without following links. True when
// nothing is left there.
bool removeTree(const std::string& path);

// The output folder: created when missing; refused when it holds files but
// not the mark a run leaves. The parts an earlier run left (game/, shots/)
// are removed. False with *error when the folder cannot be used.
bool claimOutputFolder(const std::string& dir, std::string* error);

// Fills the empty folder shadow with a link to each entry of game except the
// engine's state files. False with *error on failure.
bool linkGameFiles(const std::string& game, const std::string& shadow, std::string* error);

// A new empty folder under the system's temporary folder ("" on failure).
std::string makeTemporaryFolder();

// The mark a run leaves in its output folder.
constexpr const char* RUN_MARK_FILE = ".korvane-run";
