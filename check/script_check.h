// The checks that need only the loaded script: labels (missing, duplicate,
// never named), commands (unknown, argument counts of the fixed forms, what
// their arguments must be), aliases, Shift_JIS text. What the script names
// as resources and archives is collected here and judged by a
// ResourceLookup at the end, so the script part is testable without files.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check/check_report.h"
#include "check/script_walk.h"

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

class ScriptCheck : public ScriptVisitor {
public:
    // source: a loaded script.
    explicit ScriptCheck(const ScriptSource& source);

    // Walks the whole script.
    void walk();
    const std::vector<ArchiveStep>& archiveSteps() const { return archive_steps; }
    // Judges what the walk collected; lookup answers for the resources.
    void finish(ResourceLookup& lookup);
    Report& report() { return findings; }

    // ScriptVisitor
    void command(const CommandStatement& statement) override;
    void text(int start, int end, int line) override;
    void strayByte(char c, int line) override;

private:
    enum class NameKind : unsigned char { Unknown, Table, ShortVoice, ShortChannelVoice };
    struct LabelUse {
        std::string name;  // without '*'
        bool alias;        // name is a string alias whose text names the label
        bool reaches;      // a jump or call (lchk only asks)
        int line;
        std::string command;  // for the finding's filter
        std::string shown;    // the command as written, for the message
    };
    struct ResourceUse {
        std::string text;  // the tag or file name, or the alias name
        bool alias;
        ResourceKind kind;
        int line;
        std::string command;
        std::string shown;
        bool cd_track_allowed;  // play / playonce: "*N" is a CD track
    };
    struct AliasUse {
        std::string name;
        bool number;  // a number alias, else a text alias
        int line;
        std::string command;
    };

    NameKind classifyName(const std::string& name);
    void checkForm(const CommandStatement& st, const char* form, const std::string& tag);
    void argument(const CommandStatement& st, int i, char kind, const std::string& tag);
    void labelArgument(const CommandStatement& st, int i, const std::string& tag, bool reaches);
    void resourceArgument(const CommandStatement& st, int i, ResourceKind kind, const std::string& tag);
    void special(const CommandStatement& st, const std::string& tag);
    void countError(const CommandStatement& st, const std::string& tag, const char* wanted);
    std::string argumentText(const CommandStatement& st, int i) const;
    void judgeLabels();
    void judgeResources(ResourceLookup& lookup);
    bool isUserCommand(const std::string& name) const;

    const ScriptSource& source;
    const char* script;
    Report findings;
    std::unordered_map<std::string, NameKind> name_kinds;  // the table lookups, once per name
    std::vector<LabelUse> label_uses;
    std::vector<ResourceUse> resource_uses;
    std::vector<AliasUse> alias_uses;
    std::vector<ArchiveStep> archive_steps;
    std::unordered_map<std::string, std::string> text_aliases;  // first definition wins
    std::unordered_set<std::string> opaque_text_aliases;  // stralias with a computed value
    std::unordered_set<std::string> number_aliases;
    std::unordered_map<std::string, int> user_commands;  // defsub / luasub: name, line
    struct Unknown {
        std::string name;
        int line;
    };
    std::vector<Unknown> unknown_commands;
    bool uses_csel = false;
};
