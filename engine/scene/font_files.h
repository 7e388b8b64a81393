// Where the interface's fonts are found: the font files named in
// content/fonts.json
//   {"regular": ["DejaVuSans.ttf"], "bold": ["DejaVuSans-Bold.ttf"],
//    "folders": ["fonts", "/usr/share/fonts/truetype/dejavu"]}
// (plain file names are searched in the folders; names with a "/" are paths
// inside content/; relative folders are inside content/), then the usual
// system font folders. Without fonts.json the DejaVu Sans pair is looked for.
#pragma once

#include "engine/ui/font_faces.h"

namespace engine {

class Assets;
class Log;

// The files found; problems with fonts.json are logged.
FontFiles FindFontFiles(Assets& assets, Log& log);

}  // namespace engine
