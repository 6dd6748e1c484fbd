#include "check/script_check.h"

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "check/command_forms.h"
#include "check/script_scan.h"
#include "check/script_walk.h"
#include "check/script_walk_inline.h"
#include "check/sjis_rules.h"
#include "check/view_hash.h"
#include "commands/script_parser.h"
#include "graphics/tag_syntax.h"
#include "script/char_class.h"
#include "script/script_source.h"
#include "startup/korvane_label.h"

using script_scan::ArgShape;
using script_scan::ArgSpan;
using script_scan::ArgValue;
using script_scan::classifyArgument;

const char* resourceKindName(ResourceKind kind) {
    switch (kind) {
        case ResourceKind::Picture: return "picture";
        case ResourceKind::Sound: return "sound";
        case ResourceKind::Music: return "music";
        case ResourceKind::Mask: return "mask picture";
    }
    return "";
}

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string argumentsWanted(ArgCount count) {
    if (count.max == 0) return "takes no arguments";
    if (count.min == count.max)
        return "takes " + std::to_string(count.min) + (count.min == 1 ? " argument" : " arguments");
    return "takes " + std::to_string(count.min) + " to " + std::to_string(count.max) + " arguments";
}

std::string given(size_t n) { return std::to_string(n) + " given"; }

bool startsWith(const std::string& text, char c) { return !text.empty() && text[0] == c; }

// A label name as the jump takes it from a text: the first character (the
// '*') dropped, blanks after it passed over, lower case.
std::string labelFromText(const std::string& text) {
    size_t i = text.empty() ? 0 : 1;
    while (i < text.size() && script_chars::isBlank(text[i])) ++i;
    std::string name;
    for (; i < text.size(); ++i) name.push_back(script_chars::lowerAscii(text[i]));
    return name;
}

// Commands read on their own (not, or not only, through a fixed form).
enum class Special : unsigned char {
    None, If, Select, Selnum, Tablegoto, Trap, Defsub, Luasub, Numalias, Stralias, Arc, NsaDir, Plugin,
    Nsa, Ns2, Ns3, Play, Btndef, Setwindow,
};

Special specialOf(const std::string& name) {
    static const std::unordered_map<std::string, Special> table = {
        {"if", Special::If}, {"notif", Special::If}, {"select", Special::Select}, {"selgosub", Special::Select},
        {"csel", Special::Select}, {"selnum", Special::Selnum}, {"tablegoto", Special::Tablegoto},
        {"trap", Special::Trap}, {"lr_trap", Special::Trap}, {"defsub", Special::Defsub},
        {"luasub", Special::Luasub}, {"numalias", Special::Numalias}, {"stralias", Special::Stralias},
        {"arc", Special::Arc}, {"nsadir", Special::NsaDir}, {"soundpressplgin", Special::Plugin},
        {"spi", Special::Plugin}, {"nsa", Special::Nsa}, {"sar", Special::Nsa}, {"ns2", Special::Ns2},
        {"ns3", Special::Ns3}, {"play", Special::Play}, {"playonce", Special::Play}, {"btndef", Special::Btndef},
        {"setwindow", Special::Setwindow}, {"setwindow3", Special::Setwindow},
    };
    auto it = table.find(name);
    return it == table.end() ? Special::None : it->second;
}

enum class NameKind : unsigned char { Unknown, Table, ShortVoice, ShortChannelVoice };

// What a command name is, found once per name.
struct NameInfo {
    std::string name;
    NameKind kind = NameKind::Unknown;
    Special special = Special::None;
    const CommandForm* form = nullptr;
    ArgCount count{0, 0};  // of the form
    std::string kinds;     // the form's argument kinds, one a position
    // Whether a user command of this name takes over: -1 not yet asked.
    mutable int8_t user = -1;
};

NameInfo describeName(const std::string& name) {
    NameInfo info;
    info.name = name;
    if (!name.empty() && isLowerLetter(name[0]) && name.size() < 256) {
        if (findCommand(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, name.c_str()) ||
            findCommand(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, name.c_str()))
            info.kind = NameKind::Table;
        else if (voiceShortForm(name.c_str()) == VoiceShortForm::Voice)
            info.kind = NameKind::ShortVoice;
        else if (voiceShortForm(name.c_str()) == VoiceShortForm::ChannelVoice)
            info.kind = NameKind::ShortChannelVoice;
    }
    if (info.kind == NameKind::Table) {
        info.form = findCommandForm(name);
        info.special = specialOf(name);
        if (info.form) {
            info.count = formArgCount(info.form->args);
            for (int i = 0; i < info.count.max; ++i) info.kinds.push_back(formArgKind(info.form->args, i));
        }
    }
    return info;
}

// Whether a user command (defsub, luasub) of the name replaces the built-in one.
bool takenOver(const NameInfo& info, const std::unordered_map<std::string, int>& user_commands) {
    if (info.user < 0) info.user = user_commands.count(info.name) ? 1 : 0;
    return info.user != 0;
}

// A name cache in front of describeName, by the hash of the name.
class CommandNameCache {
public:
    const NameInfo& get(std::string_view name) {
        const uint32_t hash = view_hash::hashBytes(name.data(), name.size());
        const int found = index.find(hash, [&](int i) {
            const std::string& known = all[static_cast<size_t>(i)]->name;
            return known.size() == name.size() && std::memcmp(known.data(), name.data(), name.size()) == 0;
        });
        if (found >= 0) return *all[static_cast<size_t>(found)];
        index.insert(hash, static_cast<int>(all.size()));
        all.push_back(std::make_unique<NameInfo>(describeName(std::string(name))));
        return *all.back();
    }

private:
    view_hash::HashIndex index;
    std::vector<std::unique_ptr<NameInfo>> all;  // entries stay put
};

// A list appended to in blocks that stay put: a long one is never copied to
// grow, and only the memory written to is taken up.
template <class T>
class AppendList {
public:
    void add(const T& item) {
        if (count % BLOCK == 0) blocks.emplace_back(new T[BLOCK]);
        blocks.back()[count % BLOCK] = item;
        ++count;
    }
    template <class Each>
    void each(Each fn) const {
        for (size_t i = 0; i < count; ++i) fn(blocks[i / BLOCK][i % BLOCK]);
    }

private:
    static constexpr size_t BLOCK = 8192;
    std::vector<std::unique_ptr<T[]>> blocks;
    size_t count = 0;
};

}  // namespace

// The label index by name: the first label of each name, found from a name
// as it lies in the script (any letter case).
struct ScriptCheck::LabelTable {
    explicit LabelTable(const ScriptSource& script) : source(script) {
        const int count = script.indexedLabelCount();
        for (int i = 0; i < count; ++i) {
            const std::string& name = source.labelAt(i).name;
            const uint32_t hash = view_hash::hashBytes(name.data(), name.size());
            if (index.find(hash, [&](int k) { return source.labelAt(k).name == name; }) < 0) index.insert(hash, i);
        }
    }
    // Index of the first label of that name, -1 for none.
    int find(const char* s, size_t n) const {
        return index.find(view_hash::hashLowered(s, n), [&](int k) {
            const std::string& name = source.labelAt(k).name;
            return name.size() == n && view_hash::equalLowered(s, name.data(), n);
        });
    }
    int find(const std::string& name) const { return find(name.data(), name.size()); }

    const ScriptSource& source;
    view_hash::HashIndex index;
};

// What one part of the walk found. Lines are counted from the part's start.
struct ScriptCheck::Piece final : public ScriptVisitor {
    Piece(const char* script_, const LabelTable& labels_)
        : script(script_), labels(labels_), reached(static_cast<size_t>(labels_.source.indexedLabelCount()), 0) {}

    struct Unknown {
        std::string name;
        int line;
    };
    struct ResourceUse {
        int unique;  // into resources
        int line;
        const NameInfo* command;
        bool underscore;
    };

    const char* script;
    const LabelTable& labels;
    CommandNameCache names;
    Report findings;
    std::vector<uint8_t> reached;
    std::vector<ArchiveStep> archive_steps;
    std::vector<Unknown> unknown_commands;
    std::vector<std::pair<std::string, int>> user_commands;
    std::vector<std::pair<std::string, std::string>> text_aliases;  // value; opaque ones listed below
    std::vector<std::string> opaque_text_aliases;
    std::vector<std::string> number_aliases;
    struct LabelByAlias {
        std::string alias;
        bool reaches;
        int line;
        std::string command;
        std::string shown;
    };
    std::vector<LabelByAlias> labels_by_alias;
    // Alias names as arguments, each distinct name once, lower case.
    std::vector<std::string> alias_names;
    view_hash::HashIndex alias_index;
    struct AliasUse {
        int name;  // into alias_names
        bool number;
        bool underscore;
        int line;
        const NameInfo* command;
    };
    std::vector<AliasUse> alias_uses;
    struct Resource {
        std::string text;  // tag, file name, or alias name
        bool alias;
        ResourceKind kind;
        bool cd_track_allowed;
    };
    std::vector<Resource> resources;
    view_hash::HashIndex resource_index;  // by kind, alias mark and text: into resources
    std::vector<ResourceUse> resource_uses;
    std::string word;  // a word of the script, lower case
    std::vector<int> reach_log;  // label indexes named by jumps, in order

    // What the walk of each distinct line (with the lines its argument lists
    // ran into) gave, as ranges of the lists above: the same lines seen again
    // give the same, moved to their own lines.
    struct Range {
        uint32_t begin, end;
    };
    struct LineRecord {
        const char* text;
        int first_length;  // of its first line
        int line;          // where it was walked
        int length;        // to the line feed where the walk came back
        int lines;         // line feeds inside it
        Range aliases, resources, reaches;
        int rare;          // the findings, unknown commands and labels by alias it gave, in rare_ranges; -1: none
        bool might_go_on;  // an argument list might have gone on after it
    };
    struct RareRanges {
        Range findings, unknown, labels_by_alias;
    };
    std::vector<LineRecord> line_records;
    std::vector<RareRanges> rare_ranges;
    view_hash::HashIndex line_index;
    // The record last found or kept under each of the low bits of a line's
    // hash: the lines a script repeats most are found in this small table,
    // which stays in the nearest cache, instead of the whole index.
    struct RecentLine {
        uint32_t hash;
        int record;  // -1: none
    };
    static constexpr size_t RECENT_LINES = 1024;
    std::vector<RecentLine> recent_lines = std::vector<RecentLine>(RECENT_LINES, RecentLine{0, -1});
    // The lines taken from records, in line order: their alias and resource
    // uses are those of the record, moved to the line. Each is kept in four
    // bytes: the record, and the lines from the one before (a longer step is
    // written as steps without a record).
    struct Replay {
        uint16_t record;
        uint16_t step;
    };
    static constexpr uint16_t NO_RECORD = 0xFFFF;
    static constexpr int MAX_STEP = 0xFFFF;
    // Appended to a block at a time: a long list is never copied to grow.
    AppendList<Replay> replays;
    int last_replay_line = 0;
    void addReplay(int record, int line) {
        int step = line - last_replay_line;
        for (; step > MAX_STEP; step -= MAX_STEP) replays.add(Replay{NO_RECORD, static_cast<uint16_t>(MAX_STEP)});
        replays.add(Replay{static_cast<uint16_t>(record), static_cast<uint16_t>(step)});
        last_replay_line = line;
    }
    // Calls fn(record, shift) for each replayed line.
    template <class Each>
    void eachReplay(Each fn) const {
        int line = 0;
        replays.each([&](const Replay& r) {
            line += r.step;
            if (r.record != NO_RECORD) fn(line_records[r.record], line - line_records[r.record].line);
        });
    }
    // Calls use(entry, line) for each alias use / resource use, those of the
    // replayed lines included; the uses of one line come in their order.
    template <class Use>
    void eachAliasUse(Use use) const {
        for (const AliasUse& a : alias_uses) use(a, a.line);
        eachReplay([&](const LineRecord& record, int shift) {
            for (uint32_t i = record.aliases.begin; i < record.aliases.end; ++i) use(alias_uses[i], alias_uses[i].line + shift);
        });
    }
    template <class Use>
    void eachResourceUse(Use use) const {
        for (const ResourceUse& u : resource_uses) use(u, u.line);
        eachReplay([&](const LineRecord& record, int shift) {
            for (uint32_t i = record.resources.begin; i < record.resources.end; ++i)
                use(resource_uses[i], resource_uses[i].line + shift);
        });
    }
    uint32_t line_hash = 0;
    // Where the lists stood when the line being walked began.
    struct LineMarks {
        const char* text;
        int first_length;
        int line;
        uint32_t findings, unknown, aliases, labels_by_alias, resources, reaches;
    };
    LineMarks walking{};
    bool repeatable = true;  // false once the line defines something or names an archive
    // Lines are kept while they are seen again often enough to pay for it: of
    // each window of offered lines, a quarter at least; else the lines of the
    // next few windows are walked without being looked up or kept. Kept lines
    // are few enough to stay in the caches.
    static constexpr int WINDOW = 4096;
    static constexpr int PAUSE = 16 * WINDOW;
    static constexpr size_t MAX_LINE_RECORDS = NO_RECORD;  // record numbers below NO_RECORD
    int window_offers = 0;
    int window_hits = 0;
    int paused = 0;  // lines still to walk without the records

    LineMarks marks(const char* text, int length, int line) const {
        auto at = [](size_t n) { return static_cast<uint32_t>(n); };
        return LineMarks{text, length, line, at(findings.findings().size()), at(unknown_commands.size()),
                         at(alias_uses.size()), at(labels_by_alias.size()), at(resource_uses.size()), at(reach_log.size())};
    }
    bool repeatLine(const char* text, int length, uint32_t hash, int limit, int line, int* taken, int* lines) override;
    void lineWalked(const char* text, int length, int lines, bool might_go_on) override;
    void replayRare(const RareRanges& record, int shift);

    // The statement being looked at.
    const CommandStatement* st = nullptr;
    const NameInfo* info = nullptr;

    // What a finding's filter keeps: the command, unless written with '_'.
    std::string tag() const { return st->underscore ? std::string() : info->name; }
    std::string shown() const { return st->underscore ? "_" + info->name : info->name; }
    std::string argumentText(size_t i) const {
        const ArgSpan& a = st->args[i];
        return std::string(script + a.start, script + a.end);
    }
    void error(int line, const std::string& message) { findings.error(line, message, tag()); }
    // The shapes classifyArgument gives, read in place.
    bool quotedText(const ArgSpan& span, std::string_view* text) const;
    bool isWord(const ArgSpan& span) const;

    // ---- ScriptVisitor ----
    void command(const CommandStatement& statement) override;
    void badText(int start, const SjisCheck& sjis, int line) override;
    void strayByte(char c, int line) override;

    void checkForm();
    void argument(size_t i, char kind);
    void labelArgument(size_t i, bool reaches);
    void resourceArgument(size_t i, ResourceKind kind);
    void useResource(std::string_view text, bool alias, ResourceKind kind, int line);
    std::string_view lowerWord(const ArgSpan& span);
    void useAlias(std::string_view name, bool number, int line);
    void special();
    void countError(const char* wanted) { error(st->line, shown() + " " + wanted + ", " + given(st->args.size())); }
    void reachLabel(const char* name, size_t n, bool reaches, int line);
};

void ScriptCheck::Piece::command(const CommandStatement& statement) {
    st = &statement;
    info = &names.get(statement.name);
    if (!statement.sjis_clean) for (const ArgSpan& a : statement.args) {
        if (script[a.start] != '"') continue;
        int q = a.start + 1;
        while (q < a.end && script[q] != '"') ++q;
        const SjisCheck sjis = checkSjisLine(script + a.start + 1, static_cast<size_t>(q - a.start - 1));
        if (sjis.fault != SjisFault::None)
            error(a.line, shown() + ": " + sjisFaultText(sjis.fault) + " in a quoted text");
    }
    switch (info->kind) {
        case NameKind::Unknown:
            if (statement.underscore) findings.error(statement.line, "unknown command [_" + info->name + "]");
            else unknown_commands.push_back(Unknown{info->name, statement.line});
            return;
        case NameKind::ShortVoice:
        case NameKind::ShortChannelVoice: {
            const bool channel = info->kind == NameKind::ShortChannelVoice;
            useResource((channel ? "voice\\" : "wav\\") + info->name.substr(channel ? 2 : 1) + ".wav", false,
                        ResourceKind::Sound, statement.line);
            return;
        }
        case NameKind::Table:
            break;
    }
    if (info->form) checkForm();
    if (info->special != Special::None) special();
}

void ScriptCheck::Piece::checkForm() {
    const ArgCount count = info->count;
    const int n = static_cast<int>(st->args.size());
    if (n < count.min || n > count.max) error(st->line, shown() + " " + argumentsWanted(count) + ", " + given(st->args.size()));
    for (int i = 0; i < n && i < count.max; ++i) argument(static_cast<size_t>(i), info->kinds[static_cast<size_t>(i)]);
}

void ScriptCheck::Piece::argument(size_t i, char kind) {
    namespace k = arg_kind;
    const ArgSpan& span = st->args[i];
    const char first = script[span.start];
    auto where = [&] { return shown() + " argument " + std::to_string(i + 1) + ": "; };
    switch (kind) {
        case k::NUMBER:
            // Most numbers are digits or variables: only names and texts are looked at.
            if (script_chars::isLetter(first) || first == '_') {
                if (isWord(span)) useAlias(lowerWord(span), true, span.line);
            } else if (first == '"' && quotedText(span, nullptr)) {
                error(span.line, where() + "a number is expected, not a text");
            }
            break;
        case k::STRING:
            if ((script_chars::isLetter(first) || first == '_') && isWord(span)) useAlias(lowerWord(span), false, span.line);
            break;
        case k::LABEL:
            labelArgument(i, true);
            break;
        case k::PICTURE:
            resourceArgument(i, ResourceKind::Picture);
            break;
        case k::SOUND:
            resourceArgument(i, ResourceKind::Sound);
            break;
        case k::MUSIC:
            resourceArgument(i, ResourceKind::Music);
            break;
        case k::NUM_VAR:
            if (first != '%' && first != '?') error(span.line, where() + "a numeric variable is expected");
            break;
        case k::STR_VAR:
            if (first != '$') error(span.line, where() + "a string variable is expected");
            break;
        case k::TARGET:
            if (first != '%' && first != '?' && first != '$') error(span.line, where() + "a variable is expected");
            break;
        case k::BACKGROUND: {
            const ArgValue v = classifyArgument(script, span);
            if (v.shape == ArgShape::Word && (v.text == "white" || v.text == "black")) break;
            if (v.shape == ArgShape::Quoted && (v.text == "white" || v.text == "black" || startsWith(v.text, '#'))) break;
            if (v.shape == ArgShape::Color) break;
            resourceArgument(i, ResourceKind::Picture);
            break;
        }
        case k::WINDOW: {
            const ArgValue v = classifyArgument(script, span);
            if (v.shape == ArgShape::Color || (v.shape == ArgShape::Quoted && startsWith(v.text, '#'))) break;
            resourceArgument(i, ResourceKind::Picture);
            break;
        }
        case k::FIGURE: {
            const ArgValue v = classifyArgument(script, span);
            if (v.shape == ArgShape::Word &&
                !(v.text == "l" || v.text == "c" || v.text == "r" || (v.text == "a" && info->name == "cl")))
                error(span.line, where() + "l, c or r is expected, not " + v.text);
            break;
        }
        case k::MASK: {
            // Only the mask kinds load the image.
            const ArgValue effect_kind = classifyArgument(script, st->args[i - 2]);
            if (effect_kind.shape == ArgShape::Number && effect_kind.text != "15" && effect_kind.text != "18") break;
            resourceArgument(i, ResourceKind::Mask);
            break;
        }
        default:
            break;
    }
}

void ScriptCheck::Piece::reachLabel(const char* name, size_t n, bool reaches, int line) {
    const int index = labels.find(name, n);
    if (index < 0) {
        std::string lowered;
        for (size_t i = 0; i < n; ++i) lowered.push_back(script_chars::lowerAscii(name[i]));
        error(line, (reaches ? shown() : std::string("lchk")) + ": label *" + lowered + " does not exist");
    } else if (reaches) {
        reached[static_cast<size_t>(index)] = 1;
        reach_log.push_back(index);
    }
}

void ScriptCheck::Piece::labelArgument(size_t i, bool reaches) {
    const ArgSpan& span = st->args[i];
    if (script[span.start] == '*') {  // the common case: *name, read in place
        int a = script_scan::skipBlanks(script, span.start + 1);
        int e = a;
        while (e < span.end && script_chars::isNameChar(script[e])) ++e;
        if (e == span.end) return reachLabel(script + a, static_cast<size_t>(e - a), reaches, span.line);
    }
    const ArgValue v = classifyArgument(script, span);
    switch (v.shape) {
        case ArgShape::Quoted:
            if (!startsWith(v.text, '*')) {
                error(span.line, shown() + ": the label " + quoted(v.text) + " does not begin with '*'");
            } else {
                const std::string name = labelFromText(v.text);
                reachLabel(name.data(), name.size(), reaches, span.line);
            }
            break;
        case ArgShape::Word:
            useAlias(v.text, false, span.line);
            labels_by_alias.push_back(LabelByAlias{v.text, reaches, span.line, tag(), reaches ? shown() : "lchk"});
            break;
        case ArgShape::Number:
        case ArgShape::Color:
            error(span.line, shown() + ": a label is expected, not " + argumentText(i));
            break;
        default:
            break;  // computed: known only when it runs
    }
}

bool ScriptCheck::Piece::quotedText(const ArgSpan& span, std::string_view* text) const {
    if (span.start >= span.end || script[span.start] != '"') return false;
    const char* open = script + span.start + 1;
    const void* close = std::memchr(open, '"', static_cast<size_t>(span.end - span.start - 1));
    if (!close) return false;
    const int q = static_cast<int>(static_cast<const char*>(close) - script);
    if (script_scan::skipBlanks(script, q + 1) < span.end) return false;  // joined with more
    if (text) *text = std::string_view(open, static_cast<size_t>(q - span.start - 1));
    return true;
}

bool ScriptCheck::Piece::isWord(const ArgSpan& span) const {
    if (span.start >= span.end) return false;
    const char c = script[span.start];
    if (!script_chars::isLetter(c) && c != '_') return false;
    for (int q = span.start + 1; q < span.end; ++q)
        if (!script_chars::isNameChar(script[q])) return false;
    return true;
}

void ScriptCheck::Piece::useResource(std::string_view text, bool alias, ResourceKind kind, int line) {
    const uint32_t hash = view_hash::hashBytes(text.data(), text.size()) ^ (static_cast<uint32_t>(kind) << 1 | alias);
    int unique = resource_index.find(hash, [&](int r) {
        const Resource& res = resources[static_cast<size_t>(r)];
        return res.kind == kind && res.alias == alias && res.text == text;
    });
    if (unique < 0) {
        const bool cd = info && info->special == Special::Play;
        unique = static_cast<int>(resources.size());
        resource_index.insert(hash, unique);
        resources.push_back(Resource{std::string(text), alias, kind, cd});
    }
    resource_uses.push_back(ResourceUse{unique, line, info, st->underscore});
}

std::string_view ScriptCheck::Piece::lowerWord(const ArgSpan& span) {
    const size_t n = static_cast<size_t>(span.end - span.start);
    if (word.size() < n) word.resize(n);
    for (size_t i = 0; i < n; ++i) word[i] = script_chars::lowerAscii(script[static_cast<size_t>(span.start) + i]);
    return std::string_view(word.data(), n);
}

void ScriptCheck::Piece::useAlias(std::string_view name, bool number, int line) {
    const uint32_t hash = view_hash::hashBytes(name.data(), name.size());
    int id = alias_index.find(hash, [&](int a) { return alias_names[static_cast<size_t>(a)] == name; });
    if (id < 0) {
        id = static_cast<int>(alias_names.size());
        alias_index.insert(hash, id);
        alias_names.emplace_back(name);
    }
    alias_uses.push_back(AliasUse{id, number, st->underscore, line, info});
}

void ScriptCheck::Piece::resourceArgument(size_t i, ResourceKind kind) {
    const ArgSpan& span = st->args[i];
    std::string_view text;
    if (quotedText(span, &text)) {
        if (!text.empty()) useResource(text, false, kind, span.line);
    } else if (isWord(span)) {
        const std::string_view name = lowerWord(span);
        useAlias(name, false, span.line);
        useResource(name, true, kind, span.line);
    }
}

bool ScriptCheck::Piece::repeatLine(const char* text, int length, uint32_t hash, int limit, int line, int* taken,
                                     int* lines) {
    walking.text = nullptr;
    if (paused > 0) {
        --paused;
        return false;
    }
    if (++window_offers == WINDOW) {
        if (window_hits * 4 < WINDOW) paused = PAUSE;
        window_offers = window_hits = 0;
    }
    line_hash = hash;
    auto same = [&](int r) {
        const LineRecord& record = line_records[static_cast<size_t>(r)];
        if (record.first_length != length || record.length >= limit) return false;
        if (record.lines > 0 && text[record.length] != '\n') return false;  // its last line runs on here
        if (!view_hash::sameLine(record.text, text, static_cast<size_t>(record.length))) return false;
        // An argument list that stopped at the line feed would take a line that begins with a comma.
        return !record.might_go_on || text[script_scan::skipBlanks(text, record.length + 1)] != ',';
    };
    // No two records match one line (a record that matched would have been
    // taken instead of walking the line again), so either table gives it.
    RecentLine& recent = recent_lines[hash & (RECENT_LINES - 1)];
    int found = recent.hash == hash && recent.record >= 0 && same(recent.record) ? recent.record : -1;
    if (found < 0) {
        found = line_index.find(line_hash, same);
        if (found >= 0) recent = RecentLine{hash, found};
    }
    if (found < 0) {
        walking = marks(text, length, line);
        repeatable = true;
        return false;
    }
    ++window_hits;
    const LineRecord& record = line_records[static_cast<size_t>(found)];
    *taken = record.length;
    *lines = record.lines;
    const int shift = line - record.line;
    // The rare ones copied one at a time (the lists grow as they are read);
    // alias and resource uses are read from the record at the end.
    if (record.rare >= 0) replayRare(rare_ranges[static_cast<size_t>(record.rare)], shift);
    if (record.aliases.end > record.aliases.begin || record.resources.end > record.resources.begin)
        addReplay(found, line);
    for (uint32_t i = record.reaches.begin; i < record.reaches.end; ++i) reached[static_cast<size_t>(reach_log[i])] = 1;
    return true;
}

void ScriptCheck::Piece::replayRare(const RareRanges& record, int shift) {
    for (uint32_t i = record.findings.begin; i < record.findings.end; ++i) {
        Finding f = findings.findings()[i];
        findings.add(f.severity, f.line + shift, std::move(f.message), std::move(f.command));
    }
    for (uint32_t i = record.unknown.begin; i < record.unknown.end; ++i) {
        Unknown u = unknown_commands[i];
        u.line += shift;
        unknown_commands.push_back(std::move(u));
    }
    for (uint32_t i = record.labels_by_alias.begin; i < record.labels_by_alias.end; ++i) {
        LabelByAlias use = labels_by_alias[i];
        use.line += shift;
        labels_by_alias.push_back(std::move(use));
    }
}

void ScriptCheck::Piece::lineWalked(const char* text, int length, int lines, bool might_go_on) {
    if (!repeatable || text != walking.text || line_records.size() >= MAX_LINE_RECORDS) return;
    const LineMarks now = marks(text, length, 0);
    const LineMarks& was = walking;
    LineRecord record{was.text, was.first_length, was.line, length, lines, Range{was.aliases, now.aliases},
                      Range{was.resources, now.resources}, Range{was.reaches, now.reaches}, -1, might_go_on};
    if (now.findings > was.findings || now.unknown > was.unknown || now.labels_by_alias > was.labels_by_alias) {
        record.rare = static_cast<int>(rare_ranges.size());
        rare_ranges.push_back(RareRanges{Range{was.findings, now.findings}, Range{was.unknown, now.unknown},
                                         Range{was.labels_by_alias, now.labels_by_alias}});
    }
    // Room for all the records it may keep, taken up only as they come: the
    // list is never copied to grow.
    if (line_records.empty()) line_records.reserve(MAX_LINE_RECORDS);
    recent_lines[line_hash & (RECENT_LINES - 1)] = RecentLine{line_hash, static_cast<int>(line_records.size())};
    line_index.insert(line_hash, static_cast<int>(line_records.size()));
    line_records.push_back(record);
}

// Commands read on their own: open-ended lists, keywords, and what the
// definition section records.
void ScriptCheck::Piece::special() {
    const size_t n = st->args.size();
    auto value = [&](size_t i) { return classifyArgument(script, st->args[i]); };
    // What these give depends on the lines before them, or changes the lines after.
    if (info->special >= Special::Defsub && info->special <= Special::Ns3) repeatable = false;
    switch (info->special) {
        case Special::If:
            for (size_t i = 0; i < n; ++i) labelArgument(i, false);
            break;
        case Special::Select:
            if (n == 0 || n % 2 != 0) countError("takes pairs of a text and a label");
            for (size_t i = 0; i < n; ++i) {
                if (st->args[i].start >= st->args[i].end) {
                    error(st->args[i].line, shown() + ": double comma");
                    continue;
                }
                if (i % 2 == 1) labelArgument(i, true);
                else argument(i, arg_kind::STRING);
            }
            if (info->name == "csel") reachLabel("customsel", 9, true, st->line);
            break;
        case Special::Selnum:
            if (n < 2) countError("takes a variable and at least one text");
            for (size_t i = 0; i < n; ++i) argument(i, i == 0 ? arg_kind::NUM_VAR : arg_kind::STRING);
            break;
        case Special::Tablegoto:
            if (n < 2) countError("takes a number and at least one label");
            for (size_t i = 0; i < n; ++i) {
                if (i == 0) argument(0, arg_kind::NUMBER);
                else labelArgument(i, true);
            }
            break;
        case Special::Trap: {
            if (n != 1) return countError("takes 1 argument");
            const ArgValue v = value(0);
            if (v.shape == ArgShape::Word && v.text == "off") return;
            if (v.shape == ArgShape::Label) labelArgument(0, true);
            else if (v.shape != ArgShape::Other) error(st->line, shown() + ": off or a label is expected, not " + argumentText(0));
            break;
        }
        case Special::Defsub:
        case Special::Luasub: {
            if (n != 1) return countError("takes 1 argument");
            const ArgValue v = value(0);
            if (v.shape != ArgShape::Word || !script_chars::isLetter(v.text[0])) return;  // never callable
            user_commands.emplace_back(v.text, st->line);
            // Calling the command runs the label of its name.
            if (info->special == Special::Defsub) reachLabel(v.text.data(), v.text.size(), true, st->line);
            break;
        }
        case Special::Numalias:
        case Special::Stralias: {
            if (n != 2) return countError("takes 2 arguments");
            const ArgValue alias = value(0);
            if (alias.shape != ArgShape::Word) return error(st->line, shown() + ": a name is expected, not " + argumentText(0));
            if (info->special == Special::Numalias) {
                number_aliases.push_back(alias.text);
                argument(1, arg_kind::NUMBER);
            } else {
                const ArgValue v = value(1);
                text_aliases.emplace_back(alias.text, v.shape == ArgShape::Quoted ? v.text : std::string());
                if (v.shape != ArgShape::Quoted) opaque_text_aliases.push_back(alias.text);
                argument(1, arg_kind::STRING);
            }
            break;
        }
        case Special::Arc:
        case Special::NsaDir:
        case Special::Plugin: {
            if (n != 1) return;
            ArgValue v = value(0);
            if (v.shape == ArgShape::Word) {  // an alias defined before it
                for (const auto& alias : text_aliases)
                    if (alias.first == v.text) {
                        v.shape = ArgShape::Quoted;
                        v.text = alias.second;
                        break;
                    }
            }
            if (v.shape != ArgShape::Quoted) return;
            const ArchiveStep::Kind kind = info->special == Special::Arc      ? ArchiveStep::Arc
                                           : info->special == Special::NsaDir ? ArchiveStep::NsaDir
                                                                              : ArchiveStep::Plugin;
            if (kind == ArchiveStep::Arc) v.text = v.text.substr(0, v.text.find('|'));
            archive_steps.push_back(ArchiveStep{kind, v.text, st->line});
            break;
        }
        case Special::Nsa:
            archive_steps.push_back(ArchiveStep{ArchiveStep::Nsa, std::string(), st->line});
            break;
        case Special::Ns2:
        case Special::Ns3:
            archive_steps.push_back(
                ArchiveStep{info->special == Special::Ns2 ? ArchiveStep::Ns2 : ArchiveStep::Ns3, std::string(), st->line});
            break;
        case Special::Play:
            if (n != 1) return countError("takes 1 argument");
            resourceArgument(0, ResourceKind::Music);
            break;
        case Special::Btndef: {
            if (n != 1) return countError("takes 1 argument");
            const ArgValue v = value(0);
            if (v.shape == ArgShape::Word && v.text == "clear") return;
            resourceArgument(0, ResourceKind::Picture);
            break;
        }
        case Special::Setwindow:
            if (n != 14 && n != 16) countError("takes 14 or 16 arguments");
            if (n >= 12) argument(11, arg_kind::WINDOW);
            break;
        case Special::None:
            break;
    }
}

void ScriptCheck::Piece::badText(int start, const SjisCheck& sjis, int line) {
    int line_start = start;
    while (line_start > 0 && script[line_start - 1] != '\n') --line_start;
    const int column = start - line_start + static_cast<int>(sjis.offset) + 1;
    char bytes[16];
    const unsigned char lead = static_cast<unsigned char>(script[start + static_cast<int>(sjis.offset)]);
    const unsigned char next = static_cast<unsigned char>(script[start + static_cast<int>(sjis.offset) + 1]);
    if (sjis.fault == SjisFault::BadTrail) std::snprintf(bytes, sizeof bytes, "%02X %02X", lead, next);
    else std::snprintf(bytes, sizeof bytes, "%02X", lead);
    findings.error(line, std::string(sjisFaultText(sjis.fault)) + " (byte " + std::to_string(column) + ": " + bytes + ")");
}

void ScriptCheck::Piece::strayByte(char c, int line) {
    char text[80];
    const unsigned code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F)
        std::snprintf(text, sizeof text, "the character '%c' starts no command or text; it is skipped", c);
    else
        std::snprintf(text, sizeof text, "the byte 0x%02X starts no command or text; it is skipped", code);
    findings.error(line, text);
}

// ---- The whole script --------------------------------------------------------

namespace {

// The cores this process may run on (a machine's count is more when the
// process is held to some of them); 0 when unknown.
unsigned usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

ScriptCheck::ScriptCheck(const ScriptSource& source_) : source(source_) {}
ScriptCheck::~ScriptCheck() = default;

void ScriptCheck::walk(int threads) {
    labels = std::make_unique<LabelTable>(source);
    const char* script = source.scriptText();
    const int length = source.scriptLength();
    // Pieces of a few megabytes: small scripts are walked in one.
    constexpr int PIECE_BYTES = 2 << 20;
    if (threads <= 0) {
        const unsigned cores = usableCores();
        threads = static_cast<int>(cores == 0 ? 1 : cores > 8 ? 8 : cores);
    }
    int count = length / PIECE_BYTES + 1;
    if (count > threads) count = threads;
    std::vector<int> bounds{0};
    for (int i = 1; i < count; ++i) {
        const int at = pieceBoundary(script, length, static_cast<int>(static_cast<int64_t>(length) * i / count));
        if (at > bounds.back() && at < length) bounds.push_back(at);
    }
    bounds.push_back(length);

    pieces.clear();
    for (size_t i = 0; i + 1 < bounds.size(); ++i) pieces.push_back(std::make_unique<Piece>(script, *labels));
    std::vector<int> feeds(pieces.size(), 0);
    auto run = [&](size_t i) { feeds[i] = script_walk_detail::walkScriptWith(script, bounds[i], bounds[i + 1], *pieces[i]); };
    std::vector<std::thread> workers;
    for (size_t i = 1; i < pieces.size(); ++i) workers.emplace_back(run, i);
    run(0);
    for (std::thread& t : workers) t.join();

    // Lines of each piece counted from the script's top.
    piece_lines.assign(pieces.size(), 0);
    for (size_t i = 1; i < pieces.size(); ++i) piece_lines[i] = piece_lines[i - 1] + feeds[i - 1];
    line_feeds = pieces.empty() ? 0 : piece_lines.back() + feeds.back();
    joinPieces();
}

void ScriptCheck::joinPieces() {
    reached.assign(static_cast<size_t>(source.indexedLabelCount()), 0);
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = *pieces[k];
        const int base = piece_lines[k];
        for (const auto& u : piece.user_commands) user_commands.emplace(u.first, u.second + base);
        for (const auto& a : piece.text_aliases) text_aliases.emplace(a.first, a.second);
        for (const std::string& a : piece.opaque_text_aliases) opaque_text_aliases.insert(a);
        for (const std::string& a : piece.number_aliases) number_aliases.insert(a);
        for (ArchiveStep step : piece.archive_steps) {
            step.line += base;
            archive_steps.push_back(std::move(step));
        }
        for (size_t i = 0; i < reached.size(); ++i) reached[i] |= piece.reached[i];
    }
}

void ScriptCheck::finish(ResourceLookup& lookup) {
    auto overridden = [this](const std::string& command) { return !command.empty() && isUserCommand(command); };
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = *pieces[k];
        const int base = piece_lines[k];
        for (const Finding& f : piece.findings.findings()) {
            if (overridden(f.command)) continue;
            findings.add(f.severity, f.line + base, f.message, f.command);
        }
        for (const Piece::Unknown& u : piece.unknown_commands)
            if (!isUserCommand(u.name)) findings.error(u.line + base, "unknown command [" + u.name + "]");
        // Each alias name is looked up once: bit 0 a number alias, bit 1 a string alias.
        std::vector<int8_t> defined(piece.alias_names.size());
        for (size_t i = 0; i < defined.size(); ++i) {
            const std::string& name = piece.alias_names[i];
            defined[i] = static_cast<int8_t>((number_aliases.count(name) ? 1 : 0) | (text_aliases.count(name) ? 2 : 0));
        }
        auto unknown = [&](const Piece::AliasUse& a) {
            const int8_t known = defined[static_cast<size_t>(a.name)];
            return a.number ? !(known & 1) : !(known & 2);
        };
        // The replayed lines repeat uses listed once: when none of those names
        // an unknown alias, no line does.
        bool any_unknown = false;
        for (const Piece::AliasUse& a : piece.alias_uses) any_unknown = any_unknown || unknown(a);
        if (any_unknown) piece.eachAliasUse([&](const Piece::AliasUse& a, int line) {
            if (!a.underscore && takenOver(*a.command, user_commands)) return;
            if (!unknown(a)) return;
            const std::string& name = piece.alias_names[static_cast<size_t>(a.name)];
            if (a.number) findings.error(line + base, "unknown number alias " + name + " (read as 0)");
            else findings.error(line + base, "unknown string alias " + name + " (the engine stops there)");
        });
        for (const Piece::LabelByAlias& use : piece.labels_by_alias) {
            auto it = text_aliases.find(use.alias);
            if (overridden(use.command) || it == text_aliases.end() || opaque_text_aliases.count(use.alias)) continue;
            const std::string name = labelFromText(it->second);
            const int index = labels->find(name);
            if (index < 0) findings.error(use.line + base, use.shown + ": label *" + name + " does not exist");
            else if (use.reaches) reached[static_cast<size_t>(index)] = 1;
        }
    }
    judgeLabels();
    judgeResources(lookup);
    findings.sort();
}

void ScriptCheck::judgeLabels() {
    const int count = source.indexedLabelCount();
    for (int i = 0; i < count; ++i) {
        const LabelEntry& label = source.labelAt(i);
        const int first = labels->find(label.name);
        if (first != i) {
            findings.error(label.first_line, "label *" + label.name + " is defined again; jumps go to the first one");
            findings.relate(source.labelAt(first).first_line, "first defined at");
        }
    }
    for (const char* needed : {"define", "start"}) {
        const int index = labels->find(needed);
        if (index < 0)
            findings.error(-1, std::string("the script has no label *") + needed + "; the engine cannot " +
                                   (std::strcmp(needed, "define") == 0 ? "start" : "begin the game"));
        else
            reached[static_cast<size_t>(index)] = 1;  // the engine goes there itself
    }
    for (int i = 0; i < count; ++i) {
        if (reached[static_cast<size_t>(i)] || labels->find(source.labelAt(i).name) != i) continue;
        findings.note(source.labelAt(i).first_line, "label *" + source.labelAt(i).name + " is never named by a jump");
    }
}

void ScriptCheck::judgeResources(ResourceLookup& lookup) {
    std::unordered_map<std::string, std::string> problems;  // kind digit + file name: the answer
    auto ask = [&](const std::string& name, ResourceKind kind) -> const std::string& {
        const std::string key = std::to_string(static_cast<int>(kind)) + name;
        auto it = problems.find(key);
        if (it == problems.end()) it = problems.emplace(key, lookup.problem(name, kind)).first;
        return it->second;
    };
    for (size_t k = 0; k < pieces.size(); ++k) {
        Piece& piece = *pieces[k];
        // Each distinct resource of the piece once: what is wrong with it, if anything.
        std::vector<std::vector<std::pair<ResourceKind, std::string>>> faults(piece.resources.size());
        for (size_t r = 0; r < piece.resources.size(); ++r) {
            const Piece::Resource& res = piece.resources[r];
            std::string text = res.text;
            if (res.alias) {
                auto it = text_aliases.find(text);
                if (it == text_aliases.end() || opaque_text_aliases.count(text)) continue;
                text = it->second;
            }
            auto judge = [&](const std::string& name, ResourceKind kind) {
                if (name.empty()) return;
                const std::string& problem = ask(name, kind);
                if (!problem.empty())
                    faults[r].emplace_back(kind, std::string(resourceKindName(kind)) + " " + quoted(name) + " " + problem);
            };
            if (res.kind == ResourceKind::Sound || res.kind == ResourceKind::Music) {
                if (res.cd_track_allowed && startsWith(text, '*')) continue;  // a CD track
                judge(text, res.kind);
                continue;
            }
            // A picture is named by its tag: the file part, and a mask file.
            SpriteInfo sprite;
            sprite.tag = text;
            parseTaggedString(sprite, TagContext());
            if (sprite.transparency == TEXT) continue;
            if (sprite.image_file && !startsWith(*sprite.image_file, '>')) judge(*sprite.image_file, res.kind);
            if (sprite.transparency == MASK && sprite.mask_file) judge(*sprite.mask_file, ResourceKind::Mask);
        }
        bool any_fault = false;
        for (const auto& f : faults) any_fault = any_fault || !f.empty();
        if (any_fault) piece.eachResourceUse([&](const Piece::ResourceUse& use, int line) {
            if (faults[static_cast<size_t>(use.unique)].empty()) return;
            const std::string& name = use.command->name;
            if (!use.underscore && takenOver(*use.command, user_commands)) return;
            const std::string shown = use.underscore ? "_" + name : name;
            for (const auto& fault : faults[static_cast<size_t>(use.unique)])
                findings.error(line + piece_lines[k], shown + ": " + fault.second);
        });
    }
}
