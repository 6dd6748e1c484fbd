#include "check/script_check.h"

#include <cstdio>
#include <cstring>

#include "check/command_forms.h"
#include "check/sjis_rules.h"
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

// The command as the script wrote it.
std::string shownName(const CommandStatement& st) { return st.underscore ? "_" + st.name : st.name; }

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

}  // namespace

ScriptCheck::ScriptCheck(const ScriptSource& source_) : source(source_), script(source_.scriptText()) {}

void ScriptCheck::walk() { walkScript(script, source.scriptLength(), *this); }

bool ScriptCheck::isUserCommand(const std::string& name) const { return user_commands.count(name) != 0; }

ScriptCheck::NameKind ScriptCheck::classifyName(const std::string& name) {
    auto it = name_kinds.find(name);
    if (it != name_kinds.end()) return it->second;
    NameKind kind = NameKind::Unknown;
    if (!name.empty() && isLowerLetter(name[0]) && name.size() < 256) {
        if (findCommand(COMMAND_TABLE_0, COMMAND_TABLE_0_INDEX, name.c_str()) ||
            findCommand(COMMAND_TABLE_1, COMMAND_TABLE_1_INDEX, name.c_str()))
            kind = NameKind::Table;
        else if (voiceShortForm(name.c_str()) == VoiceShortForm::Voice)
            kind = NameKind::ShortVoice;
        else if (voiceShortForm(name.c_str()) == VoiceShortForm::ChannelVoice)
            kind = NameKind::ShortChannelVoice;
    }
    name_kinds.emplace(name, kind);
    return kind;
}

std::string ScriptCheck::argumentText(const CommandStatement& st, int i) const {
    const ArgSpan& a = st.args[static_cast<size_t>(i)];
    return std::string(script + a.start, script + a.end);
}

void ScriptCheck::command(const CommandStatement& st) {
    // A user command of this name (unless written with '_') replaces the
    // built-in one; what is found here is dropped then (Report::dropOverridden).
    const std::string tag = st.underscore ? std::string() : st.name;
    for (const ArgSpan& a : st.args) {
        if (script[a.start] != '"') continue;
        int q = a.start + 1;
        while (q < a.end && script[q] != '"') ++q;
        SjisCheck sjis = checkSjisLine(script + a.start + 1, static_cast<size_t>(q - a.start - 1));
        if (sjis.fault != SjisFault::None)
            findings.error(a.line, st.name + ": " + sjisFaultText(sjis.fault) + " in a quoted text", tag);
    }
    const NameKind kind = classifyName(st.name);
    if (kind == NameKind::Unknown) {
        if (!st.underscore) {
            unknown_commands.push_back(Unknown{st.name, st.line});
        } else {
            findings.error(st.line, "unknown command [_" + st.name + "]");
        }
        return;
    }
    if (kind == NameKind::ShortVoice || kind == NameKind::ShortChannelVoice) {
        const bool channel = kind == NameKind::ShortChannelVoice;
        const std::string file = (channel ? "voice\\" : "wav\\") + st.name.substr(channel ? 2 : 1) + ".wav";
        resource_uses.push_back(ResourceUse{file, false, ResourceKind::Sound, st.line, tag, st.name, false});
        return;
    }
    if (const CommandForm* form = findCommandForm(st.name)) checkForm(st, form->args, tag);
    special(st, tag);
}

void ScriptCheck::countError(const CommandStatement& st, const std::string& tag, const char* wanted) {
    findings.error(st.line, st.name + " " + wanted + ", " + given(st.args.size()), tag);
}

void ScriptCheck::checkForm(const CommandStatement& st, const char* form, const std::string& tag) {
    const ArgCount count = formArgCount(form);
    const int n = static_cast<int>(st.args.size());
    if (n < count.min || n > count.max) {
        findings.error(st.line, st.name + " " + argumentsWanted(count) + ", " + given(st.args.size()), tag);
    }
    for (int i = 0; i < n && i < count.max; ++i) argument(st, i, formArgKind(form, i), tag);
}

void ScriptCheck::argument(const CommandStatement& st, int i, char kind, const std::string& tag) {
    namespace k = arg_kind;
    const ArgSpan& span = st.args[static_cast<size_t>(i)];
    const ArgValue v = classifyArgument(script, span);
    const std::string where = st.name + " argument " + std::to_string(i + 1) + ": ";
    const char first = script[span.start];
    switch (kind) {
        case k::NUMBER:
            if (v.shape == ArgShape::Word) alias_uses.push_back(AliasUse{v.text, true, span.line, tag});
            else if (v.shape == ArgShape::Quoted) findings.error(span.line, where + "a number is expected, not a text", tag);
            break;
        case k::STRING:
            if (v.shape == ArgShape::Word) alias_uses.push_back(AliasUse{v.text, false, span.line, tag});
            break;
        case k::LABEL:
            labelArgument(st, i, tag, true);
            break;
        case k::PICTURE:
            resourceArgument(st, i, ResourceKind::Picture, tag);
            break;
        case k::SOUND:
            resourceArgument(st, i, ResourceKind::Sound, tag);
            break;
        case k::MUSIC:
            resourceArgument(st, i, ResourceKind::Music, tag);
            break;
        case k::NUM_VAR:
            if (first != '%' && first != '?') findings.error(span.line, where + "a numeric variable is expected", tag);
            break;
        case k::STR_VAR:
            if (first != '$') findings.error(span.line, where + "a string variable is expected", tag);
            break;
        case k::TARGET:
            if (first != '%' && first != '?' && first != '$') findings.error(span.line, where + "a variable is expected", tag);
            break;
        case k::BACKGROUND:
            if (v.shape == ArgShape::Word && (v.text == "white" || v.text == "black")) break;
            if (v.shape == ArgShape::Quoted && (v.text == "white" || v.text == "black" || startsWith(v.text, '#'))) break;
            if (v.shape == ArgShape::Color) break;
            resourceArgument(st, i, ResourceKind::Picture, tag);
            break;
        case k::WINDOW:
            if (v.shape == ArgShape::Color || (v.shape == ArgShape::Quoted && startsWith(v.text, '#'))) break;
            resourceArgument(st, i, ResourceKind::Picture, tag);
            break;
        case k::FIGURE:
            if (v.shape == ArgShape::Word && !(v.text == "l" || v.text == "c" || v.text == "r" ||
                                               (v.text == "a" && st.name == "cl")))
                findings.error(span.line, where + "l, c or r is expected, not " + v.text, tag);
            break;
        case k::MASK: {
            // Only the mask kinds load the image.
            const ArgValue effect_kind = classifyArgument(script, st.args[static_cast<size_t>(i - 2)]);
            if (effect_kind.shape == ArgShape::Number && effect_kind.text != "15" && effect_kind.text != "18") break;
            resourceArgument(st, i, ResourceKind::Mask, tag);
            break;
        }
        default:
            break;
    }
}

void ScriptCheck::labelArgument(const CommandStatement& st, int i, const std::string& tag, bool reaches) {
    const ArgSpan& span = st.args[static_cast<size_t>(i)];
    const ArgValue v = classifyArgument(script, span);
    const std::string how = reaches ? shownName(st) : "lchk";
    switch (v.shape) {
        case ArgShape::Label:
            label_uses.push_back(LabelUse{v.text, false, reaches, span.line, tag, how});
            break;
        case ArgShape::Quoted:
            if (!startsWith(v.text, '*'))
                findings.error(span.line, st.name + ": the label " + quoted(v.text) + " does not begin with '*'", tag);
            else
                label_uses.push_back(LabelUse{labelFromText(v.text), false, reaches, span.line, tag, how});
            break;
        case ArgShape::Word:
            alias_uses.push_back(AliasUse{v.text, false, span.line, tag});
            label_uses.push_back(LabelUse{v.text, true, reaches, span.line, tag, how});
            break;
        case ArgShape::Number:
        case ArgShape::Color:
            findings.error(span.line, st.name + ": a label is expected, not " + argumentText(st, i), tag);
            break;
        default:
            break;  // computed: known only when it runs
    }
}

void ScriptCheck::resourceArgument(const CommandStatement& st, int i, ResourceKind kind, const std::string& tag) {
    const ArgSpan& span = st.args[static_cast<size_t>(i)];
    const ArgValue v = classifyArgument(script, span);
    const bool cd = st.name == "play" || st.name == "playonce";
    if (v.shape == ArgShape::Quoted) {
        if (!v.text.empty()) resource_uses.push_back(ResourceUse{v.text, false, kind, span.line, tag, shownName(st), cd});
    } else if (v.shape == ArgShape::Word) {
        alias_uses.push_back(AliasUse{v.text, false, span.line, tag});
        resource_uses.push_back(ResourceUse{v.text, true, kind, span.line, tag, shownName(st), cd});
    }
}

// Commands read on their own: open-ended lists, keywords, and what the
// definition section records.
void ScriptCheck::special(const CommandStatement& st, const std::string& tag) {
    const std::string& name = st.name;
    const size_t n = st.args.size();
    auto word = [&](size_t i) { return classifyArgument(script, st.args[i]); };
    if (name == "if" || name == "notif") {
        for (size_t i = 0; i < n; ++i) labelArgument(st, static_cast<int>(i), tag, false);
    } else if (name == "select" || name == "selgosub" || name == "csel") {
        if (n == 0 || n % 2 != 0) countError(st, tag, "takes pairs of a text and a label");
        for (size_t i = 0; i < n; ++i) {
            if (st.args[i].start >= st.args[i].end) {
                findings.error(st.args[i].line, name + ": double comma", tag);
                continue;
            }
            if (i % 2 == 1) labelArgument(st, static_cast<int>(i), tag, true);
            else argument(st, static_cast<int>(i), arg_kind::STRING, tag);
        }
        if (name == "csel") label_uses.push_back(LabelUse{"customsel", false, true, st.line, tag, shownName(st)});
    } else if (name == "selnum") {
        if (n < 2) countError(st, tag, "takes a variable and at least one text");
        for (size_t i = 0; i < n; ++i)
            argument(st, static_cast<int>(i), i == 0 ? arg_kind::NUM_VAR : arg_kind::STRING, tag);
    } else if (name == "tablegoto") {
        if (n < 2) countError(st, tag, "takes a number and at least one label");
        for (size_t i = 0; i < n; ++i) {
            if (i == 0) argument(st, 0, arg_kind::NUMBER, tag);
            else labelArgument(st, static_cast<int>(i), tag, true);
        }
    } else if (name == "trap" || name == "lr_trap") {
        if (n != 1) {
            countError(st, tag, "takes 1 argument");
        } else {
            const ArgValue v = word(0);
            if (v.shape == ArgShape::Word && v.text == "off") return;
            if (v.shape == ArgShape::Label) labelArgument(st, 0, tag, true);
            else if (v.shape != ArgShape::Other)
                findings.error(st.line, name + ": off or a label is expected, not " + argumentText(st, 0), tag);
        }
    } else if (name == "defsub" || name == "luasub") {
        if (n != 1) return countError(st, tag, "takes 1 argument");
        const ArgValue v = word(0);
        if (v.shape != ArgShape::Word) return;
        if (!script_chars::isLetter(v.text[0])) return;  // never callable
        user_commands.emplace(v.text, st.line);
        if (name == "defsub") label_uses.push_back(LabelUse{v.text, false, true, st.line, tag, shownName(st)});
    } else if (name == "numalias" || name == "stralias") {
        if (n != 2) return countError(st, tag, "takes 2 arguments");
        const ArgValue alias = word(0);
        if (alias.shape != ArgShape::Word) {
            findings.error(st.line, name + ": a name is expected, not " + argumentText(st, 0), tag);
            return;
        }
        if (name == "numalias") {
            number_aliases.insert(alias.text);
            argument(st, 1, arg_kind::NUMBER, tag);
        } else {
            const ArgValue value = word(1);
            text_aliases.emplace(alias.text, value.shape == ArgShape::Quoted ? value.text : std::string());
            if (value.shape != ArgShape::Quoted) opaque_text_aliases.insert(alias.text);
            argument(st, 1, arg_kind::STRING, tag);
        }
    } else if (name == "arc" || name == "nsadir" || name == "soundpressplgin" || name == "spi") {
        if (n != 1) return;
        ArgValue v = word(0);
        if (v.shape == ArgShape::Word) {  // an alias defined before, as it runs in order
            auto it = text_aliases.find(v.text);
            if (it == text_aliases.end()) return;
            v.shape = ArgShape::Quoted;
            v.text = it->second;
        }
        if (v.shape != ArgShape::Quoted) return;
        ArchiveStep::Kind kind = name == "arc" ? ArchiveStep::Arc : name == "nsadir" ? ArchiveStep::NsaDir : ArchiveStep::Plugin;
        if (kind == ArchiveStep::Arc) v.text = v.text.substr(0, v.text.find('|'));
        archive_steps.push_back(ArchiveStep{kind, v.text, st.line});
    } else if (name == "nsa" || name == "sar") {
        archive_steps.push_back(ArchiveStep{ArchiveStep::Nsa, std::string(), st.line});
    } else if (name == "ns2" || name == "ns3") {
        archive_steps.push_back(ArchiveStep{name == "ns2" ? ArchiveStep::Ns2 : ArchiveStep::Ns3, std::string(), st.line});
    } else if (name == "play" || name == "playonce") {
        if (n != 1) return countError(st, tag, "takes 1 argument");
        resourceArgument(st, 0, ResourceKind::Music, tag);
    } else if (name == "btndef") {
        if (n != 1) return countError(st, tag, "takes 1 argument");
        const ArgValue v = word(0);
        if (v.shape == ArgShape::Word && v.text == "clear") return;
        resourceArgument(st, 0, ResourceKind::Picture, tag);
    } else if (name == "setwindow" || name == "setwindow3") {
        if (n != 14 && n != 16) countError(st, tag, "takes 14 or 16 arguments");
        if (n >= 12) argument(st, 11, arg_kind::WINDOW, tag);
    }
}

void ScriptCheck::text(int start, int end, int line) {
    const SjisCheck sjis = checkSjisLine(script + start, static_cast<size_t>(end - start));
    if (sjis.fault == SjisFault::None) return;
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

void ScriptCheck::strayByte(char c, int line) {
    char text[80];
    const unsigned code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F)
        std::snprintf(text, sizeof text, "the character '%c' starts no command or text; it is skipped", c);
    else
        std::snprintf(text, sizeof text, "the byte 0x%02X starts no command or text; it is skipped", code);
    findings.error(line, text);
}

// ---- Judging what was collected ---------------------------------------------

void ScriptCheck::finish(ResourceLookup& lookup) {
    auto overridden = [this](const std::string& command) { return !command.empty() && isUserCommand(command); };
    auto drop = [&](auto& uses) {
        size_t kept = 0;
        for (size_t i = 0; i < uses.size(); ++i) {
            if (overridden(uses[i].command)) continue;
            if (kept != i) uses[kept] = std::move(uses[i]);
            ++kept;
        }
        uses.resize(kept);
    };
    drop(label_uses);
    drop(resource_uses);
    drop(alias_uses);
    findings.dropOverridden([this](const std::string& command) { return isUserCommand(command); });

    for (const Unknown& u : unknown_commands)
        if (!isUserCommand(u.name)) findings.error(u.line, "unknown command [" + u.name + "]");
    for (const AliasUse& a : alias_uses) {
        if (a.number && !number_aliases.count(a.name))
            findings.error(a.line, "unknown number alias " + a.name + " (read as 0)", a.command);
        if (!a.number && !text_aliases.count(a.name))
            findings.error(a.line, "unknown string alias " + a.name + " (the engine stops there)", a.command);
    }
    judgeLabels();
    judgeResources(lookup);
    findings.sort();
}

void ScriptCheck::judgeLabels() {
    const int count = source.indexedLabelCount();
    std::unordered_map<std::string, int> first_of;  // name: index of its first label
    first_of.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const LabelEntry& label = source.labelAt(i);
        auto inserted = first_of.emplace(label.name, i);
        if (!inserted.second) {
            findings.error(label.first_line, "label *" + label.name + " is defined again; jumps go to the first one");
            findings.relate(source.labelAt(inserted.first->second).first_line, "first defined at");
        }
    }
    for (const char* needed : {"define", "start"})
        if (!first_of.count(needed))
            findings.error(-1, std::string("the script has no label *") + needed + "; the engine cannot " +
                                   (std::strcmp(needed, "define") == 0 ? "start" : "begin the game"));

    std::unordered_set<std::string> reached{"define", "start"};
    for (LabelUse& use : label_uses) {
        std::string name = use.name;
        if (use.alias) {
            auto it = text_aliases.find(name);
            if (it == text_aliases.end() || opaque_text_aliases.count(name)) continue;
            name = labelFromText(it->second);
        }
        if (!first_of.count(name)) {
            findings.error(use.line, use.shown + ": label *" + name + " does not exist", use.command);
            continue;
        }
        if (use.reaches) reached.insert(name);
    }
    for (const auto& label : first_of) {
        if (reached.count(label.first)) continue;
        findings.note(source.labelAt(label.second).first_line, "label *" + label.first + " is never named by a jump");
    }
}

void ScriptCheck::judgeResources(ResourceLookup& lookup) {
    std::unordered_map<std::string, std::string> problems;  // kind letter + name: the answer
    auto ask = [&](const std::string& name, ResourceKind kind) -> const std::string& {
        const std::string key = std::to_string(static_cast<int>(kind)) + name;
        auto it = problems.find(key);
        if (it == problems.end()) it = problems.emplace(key, lookup.problem(name, kind)).first;
        return it->second;
    };
    auto report = [&](const ResourceUse& use, const std::string& name, ResourceKind kind) {
        if (name.empty()) return;
        const std::string& problem = ask(name, kind);
        if (problem.empty()) return;
        findings.error(use.line, use.shown + ": " + resourceKindName(kind) + " " + quoted(name) + " " + problem,
                       use.command);
    };
    for (const ResourceUse& use : resource_uses) {
        std::string text = use.text;
        if (use.alias) {
            auto it = text_aliases.find(text);
            if (it == text_aliases.end() || opaque_text_aliases.count(text)) continue;
            text = it->second;
        }
        if (use.kind == ResourceKind::Sound || use.kind == ResourceKind::Music) {
            if (use.cd_track_allowed && startsWith(text, '*')) continue;  // a CD track
            report(use, text, use.kind);
            continue;
        }
        // A picture is named by its tag: the file part, and a mask file.
        SpriteInfo sprite;
        sprite.tag = text;
        parseTaggedString(sprite, TagContext());
        if (sprite.transparency == TEXT) continue;
        if (sprite.image_file && !startsWith(*sprite.image_file, '>')) report(use, *sprite.image_file, use.kind);
        if (sprite.transparency == MASK && sprite.mask_file) report(use, *sprite.mask_file, ResourceKind::Mask);
    }
}
