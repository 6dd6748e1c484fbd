// Texts engine initialisation prints. Launchers, players' bug reports and the
// conformance checks read them: change none of them.
#pragma once

namespace init_messages {

constexpr const char SDL_INIT_FAILED_FORMAT[] = "Couldn't initialize SDL: %s\n";
constexpr const char CDROM_INIT_FAILED_FORMAT[] = "Couldn't initialize CD-ROM: %s\n";
constexpr const char JOYSTICK_READY[] = "Initialize JOYSTICK\n";
constexpr const char TTF_INIT_FAILED[] = "can't initialize SDL TTF\n";
constexpr const char VIDEO_MODE_FAILED_FORMAT[] = "Couldn't set %dx%dx%d video mode: %s\n";
constexpr const char DISPLAY_FORMAT[] = "Display: %d x %d (%d bpp)\n";
constexpr const char AUDIO_OPEN_FAILED_FORMAT[] = "Couldn't open audio device!\n  reason: [%s].\n";
constexpr const char AUDIO_FORMAT[] = "Audio: %d Hz %d bit %s\n";
constexpr const char CD_OPEN_FAILED_FORMAT[] = "Couldn't open default CD-ROM: %s\n";
constexpr const char CD_NO_DISC[] = "no CD-ROM in the drive\n";
constexpr const char FONT_OPEN_FAILED_FORMAT[] = "can't open font file: %s\n";
constexpr const char END_OF_SCRIPT[] = " ***** End *****\n";

constexpr const char DEFAULT_CAPTION[] = "Korvane";
constexpr const char DEFAULT_FONT_FILE[] = "default.ttf";
// The text window's font size in script pixels after a reset, before scaling.
constexpr int SENTENCE_FONT_SIZE = 26;
// Files of the two click-wait cursors the game command loads.
constexpr const char* const CLICK_WAIT_CURSOR_FILES[2] = {"cursor0.bmp", "cursor1.bmp"};

// The audio device as it is asked for.
constexpr int AUDIO_FREQUENCY = 22050;
constexpr int AUDIO_CHANNELS = 2;
constexpr int AUDIO_BUFFER_FRAMES = 4096;
constexpr int MIXER_CHANNELS = 54;

// Event posted by the mixer's channel-finished callback; the channel is the code.
constexpr int CHANNEL_END_EVENT = 28;

}  // namespace init_messages
