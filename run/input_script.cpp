/*
 * Parses the text of an input file into a flat list of actions and turns actions back into text.
 * Each line loses its comment, is lowered and split into words, gives up an optional repeat
 * suffix, and is then matched on its first word. Numbers go through one bounded reader, and the
 * first bad line ends the parse with its number in the message. One table of key names serves both
 * directions, with letters, digits and function keys computed from their codes.
 */
#include "run/input_script.h"

#include <SDL_keysym.h>

#include <cctype>
#include <cstdlib>

namespace {

struct KeyName {
    const char* name;
    int code;
};

// Order matters where two names share a code: describeAction takes the first match, so "return"
// and "escape" must stand before "enter" and "esc".
const KeyName KEY_NAMES[] = {
    {"return", SDLK_RETURN},   {"enter", SDLK_RETURN},      {"space", SDLK_SPACE},   {"escape", SDLK_ESCAPE},
    {"esc", SDLK_ESCAPE},      {"up", SDLK_UP},             {"down", SDLK_DOWN},     {"left", SDLK_LEFT},
    {"right", SDLK_RIGHT},     {"pageup", SDLK_PAGEUP},     {"pagedown", SDLK_PAGEDOWN},
    {"tab", SDLK_TAB},         {"insert", SDLK_INSERT},     {"lshift", SDLK_LSHIFT}, {"rshift", SDLK_RSHIFT},
    {"lctrl", SDLK_LCTRL},     {"rctrl", SDLK_RCTRL},       {"kp_enter", SDLK_KP_ENTER},
};

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 become where char is signed.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Runs of blanks count as one separator, so no word is empty. Carriage return is among them, which
// lets files with CRLF line ends parse the same.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A whole decimal number within [lo, hi].
bool readInt(const std::string& s, int lo, int hi, int* value) {
    // At most ten characters, sign included, so the sum below stays under 10^10 and cannot
    // overflow long long; the range check then makes the narrowing to int harmless.
    if (s.empty() || s.size() > 10) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
        if (s.size() == 1) return false;
    }
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        v = v * 10 + (s[i] - '0');
    }
    if (negative) v = -v;
    if (v < lo || v > hi) return false;
    *value = static_cast<int>(v);
    return true;
}

// Returns false so that a caller can report and leave in one statement.
bool fail(std::string* error, int line, const std::string& message) {
    *error = std::to_string(line) + ": " + message;
    return false;
}

}  // namespace

// Expects a name already in lower case, as the parser passes it; "Space" would give 0.
int keyCodeForName(const std::string& name) {
    for (const KeyName& k : KEY_NAMES)
        if (name == k.name) return k.code;
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return SDLK_a + (name[0] - 'a');
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return SDLK_0 + (name[0] - '0');
    int n = 0;
    // "f12" reads 12 and gives SDLK_F1 + 11. A lone "f" has already been taken as the letter
    // above, and "f0" or "f13" fall outside the range.
    if (name.size() >= 2 && name[0] == 'f' && readInt(name.substr(1), 1, 12, &n)) return SDLK_F1 + n - 1;
    return 0;
}

// On failure *actions still holds what the lines before the bad one produced. *error is written
// only on failure.
bool parseInputScript(const std::string& text, std::vector<RunAction>* actions, std::string* error) {
    actions->clear();
    int line_number = 0;
    size_t pos = 0;
    // Each pass sets pos one past the line's end, so the loop stops even without a final newline:
    // for "stop", end is 4 and pos becomes 5. Text that ends in a newline gives one more empty
    // line, which is passed over.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++line_number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        // Only the words are lowered; line keeps its case for the unknown-action message.
        std::vector<std::string> w = words(lower(line));
        if (w.empty()) continue;

        int repeat = 1;
        // Taken off before the verb is looked at, so the argument counts below don't include it:
        // "click x 20" leaves one word and argc 0. Three words are the least, since an action must
        // stand before the suffix.
        if (w.size() >= 3 && w[w.size() - 2] == "x") {
            if (!readInt(w.back(), 1, MAX_ACTION_REPEAT, &repeat))
                return fail(error, line_number, "repeat count must be 1 to " + std::to_string(MAX_ACTION_REPEAT));
            w.resize(w.size() - 2);
        }
        RunAction a;
        a.line = line_number;
        const std::string& verb = w[0];
        const size_t argc = w.size() - 1;
        if (verb == "click" && argc == 0) {
            a.kind = RunActionKind::Click;
        } else if (verb == "right" && argc == 1 && w[1] == "click") {
            a.kind = RunActionKind::RightClick;
        } else if (verb == "wheel" && argc == 1 && (w[1] == "up" || w[1] == "down")) {
            a.kind = w[1] == "up" ? RunActionKind::WheelUp : RunActionKind::WheelDown;
        } else if (verb == "key") {
            if (argc != 1) return fail(error, line_number, "key needs one key name");
            a.kind = RunActionKind::Key;
            a.a = keyCodeForName(w[1]);
            // Code 0 is keyCodeForName's answer for an unknown name.
            if (a.a == 0) return fail(error, line_number, "unknown key name '" + w[1] + "'");
        } else if (verb == "move") {
            // "move X,Y", "move X, Y" or "move X Y"
            std::string joined;
            // Joining the words and turning commas into spaces brings the three spellings to one
            // form: "10," and "20" join as "10, 20 " and split again into 10 and 20.
            for (size_t i = 1; i < w.size(); ++i) joined += w[i] + " ";
            for (char& c : joined)
                if (c == ',') c = ' ';
            const std::vector<std::string> xy = words(joined);
            if (xy.size() != 2 || !readInt(xy[0], 0, MAX_POINTER_COORDINATE, &a.a) ||
                !readInt(xy[1], 0, MAX_POINTER_COORDINATE, &a.b))
                return fail(error, line_number, "move needs X,Y (screen pixels, 0 to 65535)");
            a.kind = RunActionKind::Move;
        } else if (verb == "choose" || verb == "button") {
            a.kind = verb == "choose" ? RunActionKind::Choose : RunActionKind::Button;
            // Choices count from 1 and buttons from 0, hence the different lower bounds.
            if (argc != 1 || !readInt(w[1], verb == "choose" ? 1 : 0, 1000000, &a.a))
                return fail(error, line_number, verb + (verb == "choose" ? " needs a choice number from 1"
                                                                         : " needs a button number from 0"));
        } else if (verb == "wait") {
            // Accepts "500", "500ms" and "500 ms". In the last form the number is already a word
            // of its own, so its branch has nothing to do.
            std::string t = argc >= 1 ? w[1] : std::string();
            if (argc == 2 && w[2] == "ms") {
            } else if (argc == 1 && t.size() > 2 && t.compare(t.size() - 2, 2, "ms") == 0) {
                t.resize(t.size() - 2);
            } else if (argc != 1) {
                // An empty text makes readInt fail, so a wrong number of words ends in the same
                // message as a bad number.
                t.clear();
            }
            a.kind = RunActionKind::Wait;
            if (!readInt(t, 1, MAX_ACTION_WAIT_MS, &a.a))
                return fail(error, line_number, "wait needs a time in ms (1 to 86400000)");
        } else if (verb == "shot" && argc == 0) {
            a.kind = RunActionKind::Shot;
        } else if (verb == "keep" && argc == 1 && w[1] == "clicking") {
            if (repeat != 1) return fail(error, line_number, "keep clicking takes no repeat count");
            a.kind = RunActionKind::KeepClicking;
        } else if (verb == "stop" && argc == 0) {
            a.kind = RunActionKind::Stop;
        } else {
            // The line has at least one word here, so the search for its first non-blank character
            // finds one.
            return fail(error, line_number, "unknown action '" + line.substr(line.find_first_not_of(" \t")) + "'");
        }
        // Repeats become separate entries that share one line number, so "click x 20" adds twenty
        // equal actions.
        for (int i = 0; i < repeat; ++i) actions->push_back(a);
    }
    return true;
}

// Gives the action without any repeat count, since repeats are already written out in the list.
std::string describeAction(const RunAction& a) {
    switch (a.kind) {
        case RunActionKind::Click: return "click";
        case RunActionKind::RightClick: return "right click";
        case RunActionKind::Key:
            for (const KeyName& k : KEY_NAMES)
                if (k.code == a.a) return std::string("key ") + k.name;
            // Undoes the arithmetic of keyCodeForName, relying on the letter, digit and function
            // key codes each being consecutive.
            if (a.a >= SDLK_a && a.a <= SDLK_z) return std::string("key ") + char('a' + (a.a - SDLK_a));
            if (a.a >= SDLK_0 && a.a <= SDLK_9) return std::string("key ") + char('0' + (a.a - SDLK_0));
            if (a.a >= SDLK_F1 && a.a <= SDLK_F12) return "key f" + std::to_string(a.a - SDLK_F1 + 1);
            return "key ?";
        case RunActionKind::WheelUp: return "wheel up";
        case RunActionKind::WheelDown: return "wheel down";
        case RunActionKind::Move: return "move " + std::to_string(a.a) + "," + std::to_string(a.b);
        case RunActionKind::Choose: return "choose " + std::to_string(a.a);
        case RunActionKind::Button: return "button " + std::to_string(a.a);
        case RunActionKind::Wait: return "wait " + std::to_string(a.a);
        case RunActionKind::Shot: return "shot";
        case RunActionKind::KeepClicking: return "keep clicking";
        case RunActionKind::Stop: return "stop";
    }
    // Reached only by a kind outside the enumerators, as every case above returns.
    return "?";
}
