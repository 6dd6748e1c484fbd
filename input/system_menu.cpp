// The system menu. Until it is built a request is dropped.
#include "startup/korvane_label.h"

bool KorvaneLabel::runSystemMenu() {
    system_menu_request = 0;
    return false;
}
