// Messages of buttons and selections; scripts and players see these texts.
#pragma once

namespace button_messages {

constexpr const char SELECT_COMMA_NEEDED[] = "select: comma is needed here.";
constexpr const char SELECT_DOUBLE_COMMA[] = "select: double comma.";
constexpr const char GETCSELSTR_NO_LINK[] = "getcselstr: no select link";
constexpr const char CSELGOTO_NO_LINK[] = "cselgoto: no select link";
// A selection whose choices all have empty texts offers nothing to click.
constexpr const char SELECT_NOTHING_TO_CHOOSE[] = "select: no choice has a text; the selection is passed over\n";

// The label csel jumps to.
constexpr const char CUSTOMSEL_LABEL[] = "customsel";

}  // namespace button_messages
