// What the browser's page learns from the windowed game, and what differs in
// its loop: the browser calls each turn at its display's pace, so the loop
// never sleeps there. Outside the browser every hook is empty.
#pragma once

namespace app::web {

#if defined(__EMSCRIPTEN__)
inline constexpr bool kInBrowser = true;
// A picture was drawn (the page counts them; the first one's time is kept).
void FrameDrawn();
// Around the runtime's frame: its time less the drawing inside it is the game's logic.
void FrameLogicStarts();
void FrameLogicEnds();
void DrawStarts();
void DrawEnds();
// After each frame: the seconds the music playing took to decode (0: none yet).
void MusicDecoded(double seconds);
// The run is over with this exit code (the page's onRunEnded hears it).
void RunEnded(int code);
#else
inline constexpr bool kInBrowser = false;
inline void FrameDrawn() {}
inline void FrameLogicStarts() {}
inline void FrameLogicEnds() {}
inline void DrawStarts() {}
inline void DrawEnds() {}
inline void MusicDecoded(double) {}
inline void RunEnded(int) {}
#endif

}  // namespace app::web
