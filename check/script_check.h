// The checks that need only the loaded script: labels (missing, duplicate,
// never named), commands (unknown, argument counts of the fixed forms, what
// their arguments must be), aliases, Shift_JIS text. What the script names
// as resources and archives is collected here and judged by a
// ResourceLookup at the end, so the script part is testable without files.
//
// Large scripts are walked in pieces on several threads: each piece starts at
// a line that no argument list runs into, keeps what it finds with lines
// counted from its own start, and the pieces are joined in script order.
// Within a piece, a line that begins with a command is walked once per
// distinct text; where it is seen again, what it gave is given again at its
// own line. Names, labels, aliases and resources are kept as indexes into
// tables of the distinct ones, each judged once at the end.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/check_report.h"

class ScriptSource;

enum class ResourceKind { Picture, Sound, Music, Mask };
const char* resourceKindName(ResourceKind kind);

// Answers whether a resource exists, as the engine's current reader would
// find it after the definition section.
class ResourceLookup {
public:
    virtual ~ResourceLookup() = default;
    // Empty when the resource is found; otherwise why not (shown in the report).
    virtual std::string problem(const std::string& name, ResourceKind kind) = 0;
};

// What the definition section does to the readers, in script order.
struct ArchiveStep {
    enum Kind { Arc, Nsa, Ns2, Ns3, NsaDir, Plugin } kind;
    std::string text;  // the archive name (cut at '|'), directory or plug-in text
    int line;
};

class ScriptCheck {
public:
    // source: a loaded script.
    explicit ScriptCheck(const ScriptSource& source);
    ~ScriptCheck();

    // Walks the whole script; threads 0 chooses by the script's size.
    void walk(int threads = 0);
    const std::vector<ArchiveStep>& archiveSteps() const { return archive_steps; }
    // The line feeds of the script, counted by the walk.
    int lineFeeds() const { return line_feeds; }
    // Judges what the walk collected; lookup answers for the resources.
    void finish(ResourceLookup& lookup);
    Report& report() { return findings; }

    struct Piece;       // what one part of the walk found, defined with the walk
    struct LabelTable;  // the label index by name

private:
    void joinPieces();
    void judgeLabels();
    void judgeResources(ResourceLookup& lookup);
    bool isUserCommand(const std::string& name) const { return user_commands.count(name) != 0; }

    const ScriptSource& source;
    Report findings;
    std::vector<ArchiveStep> archive_steps;
    std::unique_ptr<LabelTable> labels;
    std::vector<std::unique_ptr<Piece>> pieces;  // in script order
    std::vector<int> piece_lines;                // first line of each piece
    int line_feeds = 0;
    std::vector<uint8_t> reached;                // by label index: named by a jump
    std::unordered_map<std::string, std::string> text_aliases;  // first definition wins
    std::unordered_set<std::string> opaque_text_aliases;        // stralias with a computed value
    std::unordered_set<std::string> number_aliases;
    std::unordered_map<std::string, int> user_commands;  // defsub / luasub: name, line
};
