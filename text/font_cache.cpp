// Fonts opened through SDL_ttf, one per size.
#include <SDL_ttf.h>

#include <cstdio>

#include "platform/platform.h"
#include "text/text_font.h"

FontCache::~FontCache() {
    // After the renderer was shut down its fonts are gone with it.
    if (!TTF_WasInit()) return;
    for (Entry& e : entries)
        if (e.font) TTF_CloseFont(e.font);
}

TTF_Font* FontCache::open(const std::string& path, int key, int num, int den) {
    for (const Entry& e : entries)
        if (e.key == key) return e.font;
    entries.push_back(Entry{key, nullptr});
    const std::string host = platformHostPath(path.c_str());
    FILE* probe = std::fopen(host.c_str(), "rb");
    if (!probe) return nullptr;
    std::fclose(probe);
    // Sizes of 0 and below (and scales that round them away) still open a font.
    long long points = den ? static_cast<long long>(key) * num / den : 0;
    if (points < 1) points = 1;
    if (points > 4096) points = 4096;
    ++open_count;
    entries.back().font = TTF_OpenFont(host.c_str(), static_cast<int>(points));
    return entries.back().font;
}
