// The page's side of app/web_page.h: counters the page and its tests read
// through exported functions (frames drawn, the first picture's time, the
// game logic's time per frame, the music's decoding), and the end of a run.
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>

#include "app/web_page.h"

namespace app::web {

namespace {

int g_framesDrawn = 0;
double g_firstFrameMs = -1.0;  // since the page started loading
double g_logicStart = 0.0, g_drawStart = 0.0, g_drawMs = 0.0;
double g_logicMs = 0.0;
int g_logicFrames = 0;
double g_musicDecodeMs = 0.0;  // the first track's

}  // namespace

void FrameDrawn() {
    if (g_framesDrawn++ == 0) g_firstFrameMs = emscripten_get_now();
}

void FrameLogicStarts() {
    g_drawMs = 0.0;
    g_logicStart = emscripten_get_now();
}

void FrameLogicEnds() {
    g_logicMs += emscripten_get_now() - g_logicStart - g_drawMs;
    ++g_logicFrames;
}

void DrawStarts() {
    g_drawStart = emscripten_get_now();
}

void DrawEnds() {
    g_drawMs += emscripten_get_now() - g_drawStart;
}

void MusicDecoded(double seconds) {
    if (g_musicDecodeMs == 0.0) g_musicDecodeMs = seconds * 1000.0;
}

void RunEnded(int code) {
    EM_ASM(
        {
            if (Module.onRunEnded) Module.onRunEnded($0);
        },
        code);
}

}  // namespace app::web

extern "C" {

EMSCRIPTEN_KEEPALIVE int TidyrowFramesDrawn() {
    return app::web::g_framesDrawn;
}

EMSCRIPTEN_KEEPALIVE double TidyrowFirstFrameMs() {
    return app::web::g_firstFrameMs;
}

// The mean time of a frame's game logic (its drawing left out), and how many frames it covers.
EMSCRIPTEN_KEEPALIVE double TidyrowLogicMsPerFrame() {
    return app::web::g_logicFrames > 0 ? app::web::g_logicMs / app::web::g_logicFrames : 0.0;
}

EMSCRIPTEN_KEEPALIVE int TidyrowLogicFrames() {
    return app::web::g_logicFrames;
}

// Milliseconds the first track played took to decode on its thread; 0 until it is done.
EMSCRIPTEN_KEEPALIVE double TidyrowMusicDecodeMs() {
    return app::web::g_musicDecodeMs;
}

// Starts the counters again (a test measures a stretch of play, not the start).
EMSCRIPTEN_KEEPALIVE void TidyrowResetCounters() {
    app::web::g_logicMs = 0.0;
    app::web::g_logicFrames = 0;
}

}  // extern "C"
#endif
