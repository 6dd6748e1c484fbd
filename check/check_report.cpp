/*
 * Keeps findings in the order they were added and counts them by scanning; printing does not sort,
 * so script order needs a call to sort first.
 */
#include "check/check_report.h"

#include <algorithm>

void Report::add(Severity severity, int line, std::string message, std::string command) {
    Finding f;
    f.severity = severity;
    f.line = line;
    f.message = std::move(message);
    f.command = std::move(command);
    items.push_back(std::move(f));
}

int Report::errorCount() const {
    return static_cast<int>(std::count_if(items.begin(), items.end(),
                                          [](const Finding& f) { return f.severity == Severity::Error; }));
}

// Counts whatever is not an error, which holds while Severity has two values.
int Report::noteCount() const { return static_cast<int>(items.size()) - errorCount(); }

void Report::sort() {
    std::stable_sort(items.begin(), items.end(), [](const Finding& a, const Finding& b) { return a.line < b.line; });
}
