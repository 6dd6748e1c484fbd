// What korvane-check found: errors and notes, each at a script line, printed
// in script order as "FILE:LINE: error: message".
#pragma once

#include <cstdio>
#include <string>
#include <vector>

enum class Severity { Error, Note };

struct Finding {
    Severity severity = Severity::Error;
    int line = -1;        // line of the loaded script, top = 0; -1: the game as a whole
    std::string message;
    // The command the finding comes from, lower case; a user command of that
    // name (defsub) replaces the built-in one, and the finding is then dropped.
    // Empty when no command or when written with '_'.
    std::string command;
    // Another line the finding names (the first of two labels of one name),
    // printed after the message as " (related_text FILE:LINE)".
    int related_line = -1;
    std::string related_text;
};

// Where a line of the loaded script came from.
struct SourceLine {
    std::string file;  // as found in the game directory
    int line = 0;      // 1-based line of that file
};

class Report {
public:
    void add(Severity severity, int line, std::string message, std::string command = std::string());
    void error(int line, std::string message, std::string command = std::string()) {
        add(Severity::Error, line, std::move(message), std::move(command));
    }
    void note(int line, std::string message) { add(Severity::Note, line, std::move(message)); }
    // Gives the last finding added a related line.
    void relate(int line, std::string text) {
        items.back().related_line = line;
        items.back().related_text = std::move(text);
    }

    // Drops the findings of commands that a user command took over.
    template <class IsUserCommand>
    void dropOverridden(IsUserCommand is_user) {
        std::vector<Finding> kept;
        kept.reserve(items.size());
        for (Finding& f : items)
            if (f.command.empty() || !is_user(f.command)) kept.push_back(std::move(f));
        items.swap(kept);
    }

    const std::vector<Finding>& findings() const { return items; }
    int errorCount() const;
    int noteCount() const;
    // Sorted by line (findings of the whole game first), stable otherwise.
    void sort();
    // One line each; locate turns a script line into its file and line.
    template <class Locate>
    void print(FILE* out, const std::string& game, Locate locate) const {
        for (const Finding& f : items) {
            const char* kind = f.severity == Severity::Error ? "error" : "note";
            std::string related;
            if (f.related_line >= 0) {
                SourceLine other = locate(f.related_line);
                related = " (" + f.related_text + " " + other.file + ":" + std::to_string(other.line) + ")";
            }
            if (f.line < 0) {
                std::fprintf(out, "%s: %s: %s%s\n", game.c_str(), kind, f.message.c_str(), related.c_str());
            } else {
                SourceLine at = locate(f.line);
                std::fprintf(out, "%s:%d: %s: %s%s\n", at.file.c_str(), at.line, kind, f.message.c_str(),
                             related.c_str());
            }
        }
    }

private:
    std::vector<Finding> items;
};
