// The multimedia steps of start-up, run in this process on SDL's dummy drivers.
#include "startup/engine_media.h"

#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/startup_settings.h"

namespace {

// Captures what the steps print.
class Captured {
public:
    // The text pointers and sizes are declared before the streams, so their initialisers have run
    // by the time open_memstream receives their addresses.
    Captured() : out_(open_memstream(&out_text_, &out_size_)), err_(open_memstream(&err_text_, &err_size_)) {}
    ~Captured() {
        // Closing comes first because fclose may still move the buffer; only afterwards do the
        // pointers name the memory to free.
        close();
        free(out_text_);
        free(err_text_);
    }
    MediaStreams streams() const { return {out_, err_}; }
    // A memory stream's text and size are dependable only after a flush or close, so reading ends
    // the capture: both streams are closed, and nothing may print through streams() afterwards.
    // Reading again, or reading the other text, still works.
    std::string out() { close(); return std::string(out_text_, out_size_); }
    std::string err() { close(); return std::string(err_text_, err_size_); }

private:
    void close() {
        if (out_) fclose(out_);
        if (err_) fclose(err_);
        // Null marks the streams as closed, which makes repeated calls and the destructor
        // harmless.
        out_ = err_ = nullptr;
    }
    char* out_text_ = nullptr;
    size_t out_size_ = 0;
    char* err_text_ = nullptr;
    size_t err_size_ = 0;
    FILE* out_;
    FILE* err_;
};

class EngineMedia : public ::testing::Test {
protected:
    // SDL reads these variables when a subsystem starts, so they are set before the first test
    // calls startSdl.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The mixer is closed while SDL's audio still runs, and only if a test opened it; SDL itself
    // goes last. Each test has its own fixture object, so media starts out fresh.
    void TearDown() override {
        if (media.audio_ready) Mix_CloseAudio();
        TTF_Quit();
        SDL_Quit();
    }
    MediaState media;
};

TEST_F(EngineMedia, VideoModeIsTheDeviceScreenForEveryResolution) {
    for (int resolution = 0; resolution < 4; resolution++) {
        // Reading the output closes the capture, so each resolution needs a new one.
        Captured io;
        ASSERT_TRUE(startSdl(io.streams()));
        DeviceGeometry g = baseGeometry(resolution);
        ASSERT_TRUE(setVideoMode(media, g, false, io.streams()));
        EXPECT_EQ(io.out(), "Display: 424 x 318 (16 bpp)\n");
        EXPECT_EQ(g.device_width, 424);
        EXPECT_EQ(g.device_height, 318);
        // The script widths for resolutions 0 to 3 are 640, 800, 400 and 320, and each must span
        // the full 424 device pixels.
        EXPECT_EQ(g.toDevice(resolution == 1 ? 800 : resolution == 2 ? 400 : resolution == 3 ? 320 : 640), 424);
        ASSERT_NE(media.screen, nullptr);
        EXPECT_EQ(media.screen->w, 424);
        EXPECT_EQ(media.screen->h, 318);
        EXPECT_EQ(media.screen->format->BitsPerPixel, 16);
        // The screen surface belongs to SDL and is gone after this call, so the checks on it come
        // before.
        SDL_Quit();
    }
}

TEST_F(EngineMedia, WorkSurfacesHaveTheDeviceSizeAndFormats) {
    Captured io;
    ASSERT_TRUE(startSdl(io.streams()));
    DeviceGeometry g = baseGeometry(0);
    ASSERT_TRUE(setVideoMode(media, g, false, io.streams()));
    ASSERT_TRUE(createWorkSurfaces(media, g));
    for (SDL_Surface* s : {media.composite, media.scene_without_text, media.effect_source, media.effect_target}) {
        EXPECT_EQ(s->w, 424);
        EXPECT_EQ(s->h, 318);
        EXPECT_EQ(s->format->BitsPerPixel, 16);
        // These masks are the 5-6-5 layout: five bits of red on top, six of green, five of blue.
        EXPECT_EQ(s->format->Rmask, 0xF800u);
        EXPECT_EQ(s->format->Gmask, 0x07E0u);
        EXPECT_EQ(s->format->Bmask, 0x001Fu);
        // With the alpha flag off, a blit between these surfaces copies pixels without blending.
        EXPECT_EQ(s->flags & SDL_SRCALPHA, 0u);
    }
    SDL_Surface* p = media.pixel_format_surface;
    EXPECT_EQ(p->w, 1);
    EXPECT_EQ(p->format->BitsPerPixel, 32);
    EXPECT_EQ(p->format->Rmask, 0x00FF0000u);
    EXPECT_EQ(p->format->Amask, 0xFF000000u);
    // TearDown does not free the work surfaces, so the test does. The screen is left out because
    // SDL_Quit releases it.
    for (SDL_Surface* s : {media.pixel_format_surface, media.composite, media.scene_without_text,
                           media.effect_source, media.effect_target})
        SDL_FreeSurface(s);
}

TEST_F(EngineMedia, CaptionsReachTheWindow) {
    Captured io;
    ASSERT_TRUE(startSdl(io.streams()));
    DeviceGeometry g = baseGeometry(0);
    ASSERT_TRUE(setVideoMode(media, g, false, io.streams()));
    setCaptions(media, "Korvane");
    char* title = nullptr;
    char* icon = nullptr;
    SDL_WM_GetCaption(&title, &icon);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title, "Korvane");
    EXPECT_EQ(media.icon_caption, "Korvane");
}

TEST_F(EngineMedia, AudioDeviceReportsWhatItGot) {
    Captured io;
    ASSERT_TRUE(startSdl(io.streams()));
    openAudio(media, io.streams());
    // The message operand is evaluated only when the assertion fails, so io.err() does not close
    // the capture on the normal path.
    ASSERT_TRUE(media.audio_ready) << io.err();
    EXPECT_EQ(io.out(), "Audio: 22050 Hz 16 bit stereo\n");
    EXPECT_EQ(media.audio_frequency, 22050);
    EXPECT_EQ(media.audio_channels, 2);
    // An argument of -1 asks for the number of mixing channels without changing it.
    EXPECT_EQ(Mix_AllocateChannels(-1), 54);
}

TEST_F(EngineMedia, MissingCdDriveIsReportedAndStartUpGoesOn) {
    Captured io;
    ASSERT_TRUE(startSdl(io.streams()));
    ASSERT_TRUE(startCdrom(io.streams()));
    openCdDrive(media, 5, io.streams());
    EXPECT_EQ(media.cd_drive, nullptr);
    EXPECT_EQ(io.err(), "Couldn't open default CD-ROM: Invalid CD-ROM drive index\n");
}

TEST_F(EngineMedia, FontFileDefaultsToTheRootsDefaultTtf) {
    StartupSettings s;
    s.setResourceRoot("/games/x");
    // The default name is joined with a backslash even though the root uses slashes; an explicit
    // font path, below, is returned unchanged.
    EXPECT_EQ(fontFilePath(s), "/games/x\\default.ttf");
    s.font_path = "/fonts/f.ttf";
    EXPECT_EQ(fontFilePath(s), "/fonts/f.ttf");
}

TEST_F(EngineMedia, MissingFontFileIsNamedInTheMessage) {
    Captured io;
    ASSERT_TRUE(startSdl(io.streams()));
    // SDL_ttf must be running before a font is opened, otherwise the failure would not be about
    // the missing file.
    ASSERT_TRUE(startFontRenderer(io.streams()));
    EXPECT_EQ(openFontAtScale("/nonexistent\\default.ttf", 26, baseGeometry(0), io.streams()), nullptr);
    EXPECT_EQ(io.err(), "can't open font file: /nonexistent\\default.ttf\n");
}

}  // namespace
